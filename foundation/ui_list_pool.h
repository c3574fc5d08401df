#pragma once
// Static pools of lists and dictionaries, one per element type, so that short-lived collections
// (vertex lists of a mesh rebuild, the user lists of cached assets) do not cost an allocation
// each. A collection comes out empty and goes back emptied; it keeps its grown capacity while it
// waits. Main thread only.
#include <unordered_map>
#include <vector>

#include "foundation/ui_object_pool.h"

namespace UILib {

template <class T>
class ListPool {
public:
    using List = std::vector<T>;

    // An empty list, owned by the caller until given back.
    static List* Get() { return s_ListPool().Get(); }
    // Empties the list and keeps it for a later Get. Null is ignored; a list already given back
    // is refused (logged).
    static void Release(List* toReleaseList) { s_ListPool().Release(toReleaseList); }

    // The pool behind, made on first use and kept for the process (a list given back by a static
    // destructor at exit still finds it).
    static ObjectPool<List>& s_ListPool() {
        static ObjectPool<List>* pool = new ObjectPool<List>({}, &Clear);
        return *pool;
    }

private:
    static void Clear(List& list) { list.clear(); }
};

template <class K, class V>
class DictionaryPool {
public:
    using Dictionary = std::unordered_map<K, V>;

    static Dictionary* Get() { return s_DictionaryPool().Get(); }
    static void Release(Dictionary* toReleaseDic) { s_DictionaryPool().Release(toReleaseDic); }

    static ObjectPool<Dictionary>& s_DictionaryPool() {
        static ObjectPool<Dictionary>* pool = new ObjectPool<Dictionary>({}, &Clear);
        return *pool;
    }

private:
    static void Clear(Dictionary& d) { d.clear(); }
};

}  // namespace UILib
