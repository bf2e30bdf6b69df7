// The serial set-up dialog (dialog 161, "Setup Serial"): the camera line's baud rate, data
// bits, parity and stop bits, opened modal by the Camera Link page's Setup button.
#pragma once

#include "model/device.h"

#include <QDialog>

class QComboBox;

namespace korvo::viewer {

class CSerialSetupDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 161;
    static constexpr int IDC_BAUD = 1175;
    static constexpr int IDC_DATA_BITS = 1176;
    static constexpr int IDC_PARITY = 1177;
    static constexpr int IDC_STOP_BITS = 1178;

    // Shows `current`; a rate the list does not have shows as 9600.
    CSerialSetupDlg(QWidget *parent, const SerialSettings &current);

    // What OK stored; the settings given until then.
    const SerialSettings &settings() const { return settings_; }

    void accept() override;

private:
    SerialSettings settings_;
    QComboBox *baud_;
    QComboBox *dataBits_;
    QComboBox *parity_;
    QComboBox *stopBits_;
};

}  // namespace korvo::viewer
