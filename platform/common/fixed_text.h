#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// A NUL-terminated text in a buffer of N bytes, as the programs' char[N] buffers were.
// Copying and appending keep at most N - 1 bytes and cut the rest, so no write can ever
// run past the buffer. Callers that must not lose text check fits() first.
template <std::size_t N> class FixedText {
    static_assert(N >= 1);

  public:
    static constexpr std::size_t capacity = N - 1;

    FixedText() = default;
    FixedText(std::string_view text) { assign(text); }
    FixedText(const char* text) { assign(text); }

    FixedText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    FixedText& operator=(const char* text) {
        assign(text);
        return *this;
    }

    void assign(std::string_view text) {
        m_length = 0;
        append(text);
    }

    void append(std::string_view text) {
        std::size_t take = text.size() < capacity - m_length ? text.size() : capacity - m_length;
        std::memmove(m_bytes + m_length, text.data(), take);
        m_length += take;
        m_bytes[m_length] = '\0';
    }

    void append(char c) { append(std::string_view(&c, 1)); }

    // Keeps the first `length` bytes; a longer length changes nothing.
    void cut(std::size_t length) {
        if (length < m_length) {
            m_length = length;
            m_bytes[m_length] = '\0';
        }
    }

    void clear() { cut(0); }

    // Lets a C interface fill the buffer (writer gets the bytes and their count, N, and
    // leaves a NUL-terminated text); the text is cut at the buffer's end whatever it does.
    template <class Writer> void write(Writer&& writer) {
        writer(m_bytes, N);
        m_bytes[N - 1] = '\0';
        m_length = std::strlen(m_bytes);
    }

    static constexpr bool fits(std::string_view text) { return text.size() <= capacity; }

    const char* c_str() const { return m_bytes; }
    std::size_t size() const { return m_length; }
    bool empty() const { return m_length == 0; }
    char operator[](std::size_t i) const { return m_bytes[i]; }
    char back() const { return m_length ? m_bytes[m_length - 1] : '\0'; }
    std::string_view view() const { return {m_bytes, m_length}; }
    operator std::string_view() const { return view(); }

  private:
    char m_bytes[N] = {};
    std::size_t m_length = 0;
};
