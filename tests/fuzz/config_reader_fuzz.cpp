// libFuzzer entry for the configuration file's reader: any bytes as the text of a
// kvconfig.kvx. The reader takes or refuses them without a crash, a leak or a hang; in what it
// takes, the lookups of the library find their way, a save's changes apply, and the writer
// writes it back as a text the reader takes again.
#include "config/camera_element.h"
#include "config/config_sections.h"
#include "config/xml_reader.h"
#include "config/xml_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace korvo;
    auto document = ParseXml(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!document) return 0;
    document->FindPath("Korvo/VerInfo/Version/");
    FindSetting(*document, "kvDefaultAnalogConfig");
    if (const XmlNode *cameras = CameraSection(*document)) {
        for (const auto &camera : cameras->children) {
            ReadCameraValues(*camera);
            ReadCameraPipes(*camera);
        }
    }
    // What a save does to the file as another writer left it.
    if (document->Root()) {
        KvVideoConfig video{};
        video.width = 640;
        PipeSlots pipes{};
        SetSetting(*document, "kvCedarStandard", "1 & <2>");
        PutCamera(*document, "Front_Cam", video, pipes);
        RemoveCamera(*document, "front_cam");
        PutCamera(*document, "Rear", video, pipes);
    }
    auto written = SerializeXml(*document);
    if (!written || !ParseXml(*written)) std::abort();  // whatever was read is written, and reads again
    return 0;
}
