#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "sqlite_guard.h"

namespace brisolde {

// A statement of the readers' own, finalized when it goes.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const std::string& sql)
        : status_(sqlite3_prepare_v2(db, sql.c_str(), -1, &handle_, nullptr)), guard_(ConnectionGuard::Of(db))
    {
    }
    ~SqlStatement() { sqlite3_finalize(handle_); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    sqlite3_stmt* get() const { return handle_; }

    // The next row: true while there is one; afterwards Done() says whether
    // every row was read.
    bool NextRow()
    {
        if (status_ != SQLITE_OK && status_ != SQLITE_ROW)
            return false;
        status_ = sqlite3_step(handle_);
        if (status_ != SQLITE_ROW)
            return false;
        if (guard_)
            guard_->RowDelivered();
        return true;
    }
    bool Done() const { return status_ == SQLITE_DONE; }

private:
    sqlite3_stmt* handle_ = nullptr;
    int status_;
    ConnectionGuard* guard_;  // told of each row, so that its budget counts from there
};

// A text column as it stands in the row (empty for NULL), valid until the
// statement moves on.
inline std::string_view ColumnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string_view();
}

// An integer column; none when the row holds anything else there (text, a
// real number, NULL), which SQLite would otherwise turn into a number.
inline std::optional<std::int64_t> IntegerColumn(sqlite3_stmt* statement, int column)
{
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(statement, column);
}

// The first column of the first row of a query such as "SELECT count(*)
// ...", 0 when there is none.
inline std::int64_t QueryNumber(sqlite3* db, const std::string& sql)
{
    SqlStatement statement(db, sql);
    return statement.NextRow() ? sqlite3_column_int64(statement.get(), 0) : 0;
}

// Whether `table` has every one of `columns`.
bool HasColumns(sqlite3* db, std::string_view table, std::initializer_list<std::string_view> columns);

// SQLite's reason for the last failure; running out of memory is thrown as
// everywhere else.
std::string SqliteFailure(sqlite3* db);

}  // namespace brisolde
