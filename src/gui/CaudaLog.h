#pragma once
// The configuration window's view of the service's log: what one look at
// the file adds to what was shown. What it promises:
// - A first look, and a look at a file that is no longer the one read (a
//   new file at the path, one shorter than what was read, one rewritten in
//   place past that point, or one that grew by more than the bound since
//   the last look), shows the file anew: at most its last kMaxCaudaLog
//   bytes, from the start of a line.
// - A file rewritten in place is told by the bytes just before the point
//   already read: the last kMarcaCaudaLog of them are compared at each look.
// - Only whole lines are handed over; a line still being written waits for
//   its end, and a line longer than the bound is dropped whole.
#include <sys/types.h>

#include <optional>
#include <string>

// The most one look reads: a log whose rotation fails may hold hundreds of MB.
constexpr off_t kMaxCaudaLog = 10 * 1024 * 1024;
constexpr off_t kMarcaCaudaLog = 4096;

class CaudaLog {
public:
    struct Leitura {
        bool recomecar = false;  // the view shows the file anew: clear it first
        // Whole lines read, without the last one's line break; none when no
        // line ended since the last look.
        std::optional<std::string> linhas;
    };
    // One look at `arquivo`; a missing file, or one that cannot be read,
    // changes nothing.
    Leitura Ler(const std::string& arquivo);

private:
    dev_t dispositivo_ = 0;
    ino_t inode_ = 0;
    off_t lido_ = 0;
    bool lendo_ = false;
    // The bytes just before lido_ (at most kMarcaCaudaLog).
    std::string marca_;
    // The start of a line whose end has not been read yet.
    std::string parcial_;
    // Up to the next line break the bytes belong to a line not shown.
    bool pulandoLinha_ = false;
};
