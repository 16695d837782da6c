/*
 * Builds the archive through libzip, which only records the source and entry at first and does the
 * reading, compressing and writing in zip_close. A guard discards the pending archive on every
 * throw after opening.
 */
#include "platform/ZipWriter.h"

#include <zip.h>

#include <memory>

#include "platform/Exceptions.h"

namespace plat {

void ZipSingleFile(const std::string& archivePath, const std::string& sourcePath, const std::string& entryName) {
    int err = 0;
    zip_t* raw = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!raw) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw EInOutError(archivePath + ": " + msg);
    }
    // Discarded unless closed successfully, so a failure leaves no half archive.
    std::unique_ptr<zip_t, void (*)(zip_t*)> archive(raw, [](zip_t* z) { zip_discard(z); });

    // Start 0 and length -1 take the file through to its end.
    zip_source_t* src = zip_source_file(archive.get(), sourcePath.c_str(), 0, -1);
    if (!src) throw EInOutError(sourcePath + ": " + zip_strerror(archive.get()));
    zip_int64_t idx = zip_file_add(archive.get(), entryName.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
        // The archive owns the source only once zip_file_add succeeds, so after a failure it must
        // be freed here.
        zip_source_free(src);
        throw EInOutError(archivePath + ": " + zip_strerror(archive.get()));
    }
    if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) < 0)
        throw EInOutError(archivePath + ": " + zip_strerror(archive.get()));
    // A failed close leaves the handle open, so the message can still be read and the guard still
    // discards it.
    if (zip_close(archive.get()) < 0) throw EInOutError(archivePath + ": " + zip_strerror(archive.get()));
    // A successful close has already freed the handle; without the release the guard would free it
    // again.
    archive.release();
}

}  // namespace plat
