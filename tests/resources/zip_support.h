#pragma once
// Real zip archives for the extraction tests, written with libzip.
#include <zip.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zip_test {

struct Entry {
    std::string name;
    std::string data;
};

// Writes the archive at path (parent folders must exist). Entries are deflated unless `store`.
inline void MakeZip(const std::string& path, const std::vector<Entry>& entries, bool store = false) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("cannot create " + path);
    for (const Entry& e : entries) {
        zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        if (!src) throw std::runtime_error("zip_source_buffer");
        const zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            throw std::runtime_error("zip_file_add " + e.name + ": " + zip_strerror(z));
        }
        if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) {
        std::string error = zip_strerror(z);
        zip_discard(z);
        throw std::runtime_error("zip_close: " + error);
    }
}

}  // namespace zip_test
