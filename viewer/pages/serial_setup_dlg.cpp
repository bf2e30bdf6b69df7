// The four lists and how each selection maps onto a setting.
#include "pages/serial_setup_dlg.h"

#include <algorithm>
#include <iterator>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>

namespace korvo::viewer {
namespace {

// An index into this array is also the baud list's row, which is how the constructor and accept()
// map between rates and selections.
constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600};
// 9600, where an unlisted rate puts the selection.
constexpr int kDefaultBaudIndex = 3;
constexpr int kSevenDataBits = 7;

// Names the combo by its control id, as the pages name theirs, so a lookup by id finds it; each
// entry's row is the value the settings map to.
QComboBox *list(int id, QWidget *parent, std::initializer_list<QString> entries) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    for (const QString &entry : entries) combo->addItem(entry);
    return combo;
}

}  // namespace

CSerialSetupDlg::CSerialSetupDlg(QWidget *parent, const SerialSettings &current)
    : QDialog(parent),
      settings_(current),
      baud_(list(IDC_BAUD, this, {})),
      dataBits_(list(IDC_DATA_BITS, this, {QStringLiteral("7"), QStringLiteral("8")})),
      parity_(list(IDC_PARITY, this, {QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even")})),
      stopBits_(list(IDC_STOP_BITS, this, {QStringLiteral("1"), QStringLiteral("2")})) {
    setWindowTitle(QStringLiteral("Setup Serial"));
    setModal(true);
    for (int rate : kBaudRates) baud_->addItem(QString::number(rate));
    // A rate not in the table, such as 115200, leaves find at the end and selects 9600, so OK then
    // stores 9600 rather than the rate passed in.
    const auto *rate = std::find(std::begin(kBaudRates), std::end(kBaudRates), current.baud);
    baud_->setCurrentIndex(rate == std::end(kBaudRates) ? kDefaultBaudIndex : int(rate - std::begin(kBaudRates)));
    // Any data-bit count other than 7 selects the second entry, 8.
    dataBits_->setCurrentIndex(current.dataBits == kSevenDataBits ? 0 : 1);
    // Parity is used as the row itself: 0 none, 1 odd, 2 even.
    parity_->setCurrentIndex(current.parity);
    // One or two stop bits select row 0 or 1.
    stopBits_->setCurrentIndex(current.stopBits - 1);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Baud"), baud_);
    form->addRow(QStringLiteral("Data Bits"), dataBits_);
    form->addRow(QStringLiteral("Parity"), parity_);
    form->addRow(QStringLiteral("Stop Bits"), stopBits_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSerialSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSerialSetupDlg::reject);
}

// Maps each row back by the same rules; settings_ changes only here, so Cancel leaves the settings
// passed in.
void CSerialSetupDlg::accept() {
    settings_.baud = kBaudRates[baud_->currentIndex()];
    settings_.dataBits = kSevenDataBits + (dataBits_->currentIndex() != 0 ? 1 : 0);
    settings_.parity = parity_->currentIndex();
    settings_.stopBits = stopBits_->currentIndex() + 1;
    QDialog::accept();
}

}  // namespace korvo::viewer
