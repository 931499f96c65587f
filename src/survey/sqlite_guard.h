#pragma once

#include <atomic>
#include <cstdint>

struct sqlite3;

namespace brisolde {

// Why a guarded connection's statement was stopped.
enum class GuardStop : std::uint8_t { None, Cancelled, NoRowsInBudget };

// Bounds what the statements of one SQLite connection may cost, and lets a
// cancel (the window's close) stop them: SQLite's progress handler counts
// the virtual machine's steps since the last row a statement delivered, and
// stops the statement once they pass the budget. A real table, however
// slowly its disk reads, costs a few dozen steps a row; a query that makes
// no rows for ever (a recursive view) soon passes it. Also turns off what a
// hostile schema could call on: functions not marked innocuous in the
// schema, changes to the schema's own tables, extensions, the FTS3
// tokenizer pointer, and caps a text or blob at kLongestValue bytes.
class ConnectionGuard {
public:
    // Steps allowed between two rows: rows skipped by a condition count
    // too, so it leaves room for a table of millions of rows of which none
    // is wanted.
    static constexpr std::uint64_t kDefaultStepBudget = 2'000'000'000;
    static constexpr int kLongestValue = 64 << 20;

    explicit ConnectionGuard(sqlite3* db, const std::atomic<bool>* cancel = nullptr,
                             std::uint64_t stepBudget = kDefaultStepBudget);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    GuardStop Stop() const { return stop_; }
    const std::atomic<bool>* Cancel() const { return cancel_; }
    void SetCancel(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    // The guard of the connection `db`, or null; for the statements, which
    // tell it of each row they deliver.
    static ConnectionGuard* Of(sqlite3* db);
    void RowDelivered() { steps_ = 0; }

    // The budget a new guard takes when none is given: for tests that
    // show a query cut short.
    static void SetDefaultStepBudgetForTests(std::uint64_t steps);
    static std::uint64_t DefaultStepBudget();

private:
    static int Progress(void* guard);

    sqlite3* db_;
    const std::atomic<bool>* cancel_;
    std::uint64_t budget_;
    std::uint64_t steps_ = 0;
    GuardStop stop_ = GuardStop::None;
};

}  // namespace brisolde
