/*
 * Keeps a process-wide book of signature writers and enum names, which the Note functions fill and
 * the lookups read. One mutex guards both maps. The recording flag is only stored and reported
 * here: NoteSignature records whatever its value. The remaining functions turn C++ type names into
 * the short ones scripts see.
 */
#include "engine/lua/signatures.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <tuple>

namespace engine::lua {

namespace {

// Relaxed order is enough: the flag publishes no other data, and the book has its own mutex.
std::atomic<bool> g_recording{false};

struct Book {
    std::mutex mutex;
    std::map<std::tuple<const void*, MemberKind, std::string>, SignatureText> members;
    std::map<std::type_index, std::string> enums;
};

Book& TheBook() {
    static Book book;
    return book;
}

}  // namespace

void RecordSignatures(bool on) { g_recording.store(on, std::memory_order_relaxed); }

bool RecordingSignatures() { return g_recording.load(std::memory_order_relaxed); }

void NoteSignature(const void* owner, MemberKind kind, std::string_view name, SignatureText text) {
    Book& book = TheBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    // Noting the same owner, kind and name again replaces the text, whereas NoteEnumName keeps the
    // first path.
    book.members[{owner, kind, std::string(name)}] = text;
}

std::optional<std::string> SignatureOf(const void* owner, MemberKind kind, std::string_view name) {
    SignatureText text = nullptr;
    {
        Book& book = TheBook();
        std::lock_guard<std::mutex> lock(book.mutex);
        auto it = book.members.find({owner, kind, std::string(name)});
        if (it == book.members.end()) return std::nullopt;
        text = it->second;
    }
    // Written outside the lock: a signature asks for enum names.
    return text();
}

void NoteEnumName(std::type_index type, std::string_view path) {
    Book& book = TheBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    book.enums.emplace(type, std::string(path));
}

std::string EnumName(std::type_index type) {
    Book& book = TheBook();
    std::lock_guard<std::mutex> lock(book.mutex);
    auto it = book.enums.find(type);
    return it == book.enums.end() ? std::string() : it->second;
}

std::string ShortTypeName(const char* mangled) {
    int status = 0;
    // The result is allocated with malloc, hence the free below; a name that cannot be demangled
    // is used as it stands.
    char* raw = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && raw != nullptr ? raw : mangled;
    std::free(raw);
    // Goes first because the marker holds a space, which the loop below would take for the end of
    // a name. 23 is its length.
    for (std::size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;) name.erase(at, 23);
    // Namespaces go, at every level of a template's arguments too.
    std::string out;
    std::size_t start = 0;
    // Runs one step past the end to flush the last segment. In "std::vector<engine::Vector3>" each
    // "::" moves start past the qualifier, which leaves "vector<Vector3>".
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const bool end = i == name.size();
        if (!end && name.compare(i, 2, "::") == 0) {
            start = i + 2;
            ++i;
            continue;
        }
        if (end || name[i] == '<' || name[i] == '>' || name[i] == ',' || name[i] == ' ') {
            out.append(name, start, i - start);
            if (!end) out += name[i];
            start = i + 1;
        }
    }
    return out;
}

std::string ScriptClassName(const ClassInfo& cls) {
    return cls.name == cls.type.name() ? ShortTypeName(cls.type.name()) : cls.name;
}

}  // namespace engine::lua
