/*
 * Ties a cost budget and a cancel flag to an SQLite connection through its progress handler. The
 * constructor tightens the connection's settings, installs the handler and registers the guard in
 * a process-wide list, where Of finds it by connection. While a statement runs, SQLite calls
 * Progress, which adds up steps until RowDelivered resets them.
 */
#include "sqlite_guard.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace brisolde {

namespace {

// The progress handler runs every this many steps.
constexpr int kStepsPerCall = 1000;

std::mutex g_guardsMutex;
std::vector<std::pair<sqlite3*, ConnectionGuard*>> g_guards;
std::atomic<std::uint64_t> g_defaultBudget{ConnectionGuard::kDefaultStepBudget};

}  // namespace

// The default budget is also a ceiling: with it set to 5000, a guard asked for 1000000 steps gets
// 5000.
ConnectionGuard::ConnectionGuard(sqlite3* db, const std::atomic<bool>* cancel, std::uint64_t stepBudget)
    : db_(db), cancel_(cancel), budget_(std::min(stepBudget, g_defaultBudget.load()))
{
    if (!db_)
        return;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kLongestValue);
    sqlite3_progress_handler(db_, kStepsPerCall, &ConnectionGuard::Progress, this);
    const std::lock_guard<std::mutex> lock(g_guardsMutex);
    // A connection closed without its guard may have left its address.
    std::erase_if(g_guards, [this](const auto& entry) { return entry.first == db_; });
    g_guards.emplace_back(db_, this);
}

ConnectionGuard::~ConnectionGuard()
{
    if (!db_)
        return;
    // The handler holds a raw pointer to this guard, so it is removed while the connection is
    // still open.
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    const std::lock_guard<std::mutex> lock(g_guardsMutex);
    std::erase_if(g_guards, [this](const auto& entry) { return entry.second == this; });
}

ConnectionGuard* ConnectionGuard::Of(sqlite3* db)
{
    const std::lock_guard<std::mutex> lock(g_guardsMutex);
    for (const auto& [connection, guard] : g_guards)
        if (connection == db)
            return guard;
    return nullptr;
}

// A nonzero return makes SQLite interrupt the running statement; stop_ keeps the reason for
// SqliteFailure.
int ConnectionGuard::Progress(void* self)
{
    auto& guard = *static_cast<ConnectionGuard*>(self);
    if (guard.cancel_ && guard.cancel_->load(std::memory_order_relaxed)) {
        guard.stop_ = GuardStop::Cancelled;
        return 1;
    }
    // Counted in whole calls: a budget of 2500 stops at the third call, when steps_ reaches 3000.
    guard.steps_ += kStepsPerCall;
    if (guard.steps_ > guard.budget_) {
        guard.stop_ = GuardStop::NoRowsInBudget;
        return 1;
    }
    return 0;
}

void ConnectionGuard::SetDefaultStepBudgetForTests(std::uint64_t steps)
{
    g_defaultBudget = steps;
}

std::uint64_t ConnectionGuard::DefaultStepBudget()
{
    return g_defaultBudget;
}

}  // namespace brisolde
