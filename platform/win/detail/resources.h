#pragma once

// The program's resources, registered as C++ data and found by name without regard to
// case, or by number (MAKEINTRESOURCE).

#include "win/types.h"

#include <map>
#include <string>

namespace win::detail {

// "#12" for a number, the name folded to upper case otherwise.
std::string resourceKey(LPCSTR name);

template <class T> class ResourceTable {
  public:
    void add(LPCSTR name, T value) { m_items[resourceKey(name)] = std::move(value); }
    const T* find(LPCSTR name) const {
        if (!name)
            return nullptr;
        auto it = m_items.find(resourceKey(name));
        return it == m_items.end() ? nullptr : &it->second;
    }
    void clear() { m_items.clear(); }

  private:
    std::map<std::string, T> m_items;
};

} // namespace win::detail
