#pragma once
// The database server of the benchmarks that need the test station: the one
// the PGTEST_* variables name (as scripts/test exports them), else a
// throwaway PostgreSQL of scripts/pg-throwaway on PUMPTAGIO_BENCH_PG_PORT
// (default 55490), stopped when the object goes away.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/TestSupport.h"

namespace benchsupport {

// A PostgreSQL of our own when the test variables are missing.
class ServidorProprio {
public:
    ServidorProprio() {
        if (std::getenv("PGTEST_HOST") && std::getenv("PGTEST_PORT")) return;
        char tmpl[] = "/tmp/pumptagio-bench-pg.XXXXXX";
        if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        const char* porta = std::getenv("PUMPTAGIO_BENCH_PG_PORT");
        const std::string port = porta && *porta ? porta : "55490";
        auto r = testsupport::RunProcess({testsupport::SourceDir() + "/scripts/pg-throwaway", "start", dir_, port});
        if (r.exitCode != 0) throw std::runtime_error("scripts/pg-throwaway start failed: " + r.err);
        setenv("PGTEST_HOST", "127.0.0.1", 1);
        setenv("PGTEST_PORT", port.c_str(), 1);
        setenv("PGTEST_USER", "postgres", 0);
        setenv("PGTEST_PASSWORD", "807391", 0);
    }
    ~ServidorProprio() {
        if (dir_.empty()) return;
        testsupport::RunProcess({testsupport::SourceDir() + "/scripts/pg-throwaway", "stop", dir_});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ServidorProprio(const ServidorProprio&) = delete;
    ServidorProprio& operator=(const ServidorProprio&) = delete;

private:
    std::string dir_;
};

}  // namespace benchsupport
