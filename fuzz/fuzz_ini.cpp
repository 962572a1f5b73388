// Feeds arbitrary bytes to the INI reader and to the settings load, as a
// hand-edited or damaged velotyp.ini would reach them. Besides the
// sanitizers' findings it traps when a loaded number lies outside what the
// settings dialog allows, when a value is longer than a read may return, or
// when a write followed by a read does not give the value back.
//
//   build-fuzz/fuzz/fuzz_ini -max_total_time=60 CORPUS_DIR

#include "platform/messages.h"
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The boxes a refused pattern shows, answered without a word.
class SilentMessages : public MessageBoxes {
public:
    MsgAnswer Show(const QString &, const QString &, MsgButtons buttons, MsgIcon) override
    {
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
    void Beep() override {}
};

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// A folder of its own for the write round trip, removed at exit. The name
// is never destroyed: static destructors run before the exit handler that
// removes the folder.
const std::string &ScratchFolder()
{
    static const std::string &folder = *new std::string([] {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velotyp-fuzzini-XXXXXX";
        Check(mkdtemp(pattern.data()) != nullptr);
        std::atexit([] {
            ::unlink((ScratchFolder() + "/round.ini").c_str());
            ::rmdir(ScratchFolder().c_str());
        });
        return pattern;
    }());
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static SilentMessages silent;
    SetMessages(&silent);

    const int fd = memfd_create("velotyp.ini", MFD_CLOEXEC);
    Check(fd >= 0);
    Check(::write(fd, data, size) == static_cast<ssize_t>(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    ResetSettings();
    Settings().iniPath = path;
    LoadSettings();
    for (int slot = 0; slot < kFontCount; ++slot)
        Check(Within(FontSetting(slot).number, 0, kFontSizeMax));
    Check(Within(Setting(Key::OffsetX).number, 0, kMarginMax));
    Check(Within(Setting(Key::OffsetY).number, 0, kMarginMax));
    Check(Within(Setting(Key::LineSize).number, kLineSizeMin, kLineSizeMax));
    Check(Within(Setting(Key::Timer).number, kTimerMin, kTimerMax));
    for (const SettingEntry &entry : Settings().entries)
        Check(entry.text.size() <= kValueRoom);

    // A value read from this file and written into another reads back the same.
    const std::string pica = IniRead(path, "Font", "PICA");
    Check(pica.size() <= kValueRoom);
    const std::string round = ScratchFolder() + "/round.ini";
    ::unlink(round.c_str());
    std::string value = pica;
    // Blanks around a value are dropped and line ends end it, as in any INI file.
    // A NUL byte ends a value for the line reader as in C strings.
    if (value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos && !value.empty()
        && value.front() != ' ' && value.front() != '\t' && value.back() != ' '
        && value.back() != '\t') {
        Check(IniWrite(round, "Font", "PICA", value) == 0);
        Check(IniRead(round, "Font", "PICA") == value);
    }

    ::close(fd);
    ResetSettings();
    SetMessages(nullptr);
    return 0;
}
