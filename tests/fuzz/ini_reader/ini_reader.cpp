// The settings reader on any file content: every section and key it lists
// can be read back, the service's own keys read without fault, and a value
// written into any section is read back from the rewritten file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace {

std::string gFolder;

// Section names as the reader sees them: the text decoded by the reader's
// own rule, lines cut at LF, "[name]" trimmed.
std::vector<std::string> SectionsOf(const std::string& bytes) {
    const std::string text = plat::IniFileText(bytes);
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = plat::Trim(text.substr(start, end - start));
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            names.push_back(plat::Trim(line.substr(1, line.size() - 2)));
        start = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every input is written and rewritten as a file: memory-backed /dev/shm
    // runs several times faster than a disk.
    const char* tmp = getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/fuzz-ini.XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    gFolder = pattern;
    std::atexit([] { std::filesystem::remove_all(gFolder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gFolder.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = gFolder + "/PDVService.ini";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        FUZZ_CHECK(out.good());
    }

    plat::IniFile ini(path);
    // The keys the service reads. Each lookup walks the whole file, so the
    // lists below are kept short: the fuzzer's speed is what finds faults.
    for (const char* key : {"IP", "PORTA", "NOME_BASE", "USUARIO", "SENHA", "PASSWORD"})
        (void)ini.ReadString("BANCO DE DADOS", key, "");
    (void)ini.ReadInteger("BANCO DE DADOS", "PORTA", 5432);
    (void)ini.ReadString("CONFIGURAÇÃO", "LOGANTIGO", "");
    (void)ini.ReadInteger("SERVIDOR", "PERFIL", 104);
    std::vector<std::string> sections = SectionsOf(text);
    if (sections.size() > 4) sections.resize(4);
    for (const std::string& section : sections) {
        FUZZ_CHECK(ini.SectionExists(section));
        std::vector<std::string> keys = ini.ReadSection(section);
        if (keys.size() > 8) keys.resize(8);
        for (const std::string& key : keys) {
            FUZZ_CHECK(ini.ValueExists(section, key));
            (void)ini.ReadInteger(section, key, 0);
        }
    }

    const std::string section = sections.empty() ? "BANCO DE DADOS" : sections.front();
    // A section read with a lone CR or a NUL in its name cannot be written
    // back: the write is refused and the file stays as it was.
    if (section.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        bool refused = false;
        try {
            ini.WriteString(section, "FUZZ_CHAVE", "valor 1");
        } catch (const plat::EInOutError&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return 0;
    }
    ini.WriteString(section, "FUZZ_CHAVE", "valor 1");
    plat::IniFile again(path);
    FUZZ_CHECK(again.ReadString(section, "fuzz_chave", "") == "valor 1");
    for (const std::string& other : sections) FUZZ_CHECK(again.SectionExists(other));
    again.DeleteKey(section, "FUZZ_CHAVE");
    if (plat::LowerCase(text).find("fuzz_chave") == std::string::npos)  // else an older one may remain
        FUZZ_CHECK(!plat::IniFile(path).ValueExists(section, "FUZZ_CHAVE"));
    return 0;
}
