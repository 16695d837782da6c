// Publishes a signed update: makes the Ed25519 key pair a station trusts and
// writes the detached signature (<file>.sig, the raw 64 bytes) that must sit
// beside every executable on the file server.
//
//   sign_update keygen <private.pem> <public.pem>
//   sign_update sign <private.pem> <file>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/Ed25519.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const std::string& path, const std::string& data, mode_t mode) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
    ::chmod(path.c_str(), mode);
}

int Usage() {
    std::cerr << "usage: sign_update keygen <private.pem> <public.pem>\n"
                 "       sign_update sign <private.pem> <file>   (writes <file>.sig)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Usage();
    const std::string cmd = argv[1];
    try {
        if (cmd == "keygen") {
            const auto pair = plat::GenerateEd25519KeyPair();
            Write(argv[2], pair.privateKeyPem, 0600);
            Write(argv[3], pair.publicKeyPem, 0644);
            return 0;
        }
        if (cmd == "sign") {
            const std::string file = argv[3];
            Write(file + ".sig", plat::SignEd25519(Read(argv[2]), Read(file)), 0644);
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "sign_update: " << e.what() << "\n";
        return 1;
    }
    return Usage();
}
