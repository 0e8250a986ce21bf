#pragma once
// A prepared SQLite statement of the alarm journal's database, finalized when it goes (unless it is a
// connection's cached one). A step that meets damage (SQLITE_CORRUPT, SQLITE_NOTADB) marks the
// journal damaged through the flag it was given. For the journal layer's own files only.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace kestal {

inline bool IsDamage(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A prepared statement, finalized when it goes. A step that meets damage marks the journal damaged.
class Statement {
public:
    Statement(bool& damaged, sqlite3_stmt* statement, bool owned = true)
        : statement_(statement), damaged_(damaged), owned_(owned) {}
    ~Statement() {
        if (owned_) sqlite3_finalize(statement_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }
    Statement& Bind(int index, int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    Statement& Bind(int index, double value) {
        sqlite3_bind_double(statement_, index, value);
        return *this;
    }
    Statement& Bind(int index, const std::string& text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindNull(int index) {
        sqlite3_bind_null(statement_, index);
        return *this;
    }
    bool Row() { return Step() == SQLITE_ROW; }
    bool Done() { return Step() == SQLITE_DONE; }
    void Reset() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    double Real(int column) const { return sqlite3_column_double(statement_, column); }
    bool Null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }

private:
    int Step() {
        if (!statement_) return SQLITE_MISUSE;
        const int status = sqlite3_step(statement_);
        if (IsDamage(status)) damaged_ = true;
        return status;
    }

    sqlite3_stmt* statement_;
    bool& damaged_;
    bool owned_;
};

}  // namespace kestal
