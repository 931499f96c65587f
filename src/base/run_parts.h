#pragma once

#include <cstddef>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace brisolde {

// How many threads a job of `work` units may use: one per core, at most
// `limit` when that is not 0, and none for less than `least` units each.
inline std::size_t ThreadsFor(std::size_t work, std::size_t least, unsigned limit = 0)
{
    std::size_t threads = limit ? limit : std::thread::hardware_concurrency();
    if (threads < 1)
        threads = 1;
    if (threads > 64)
        threads = 64;
    const std::size_t most = least ? work / least : work;
    return threads < most ? threads : (most > 0 ? most : 1);
}

// Runs work(0) to work(count - 1), each on a thread of its own but the first,
// which runs on the calling thread; a thread that cannot be started has its
// part run here afterwards. Rethrows the first part's exception once every
// part is done.
template <typename Work>
void RunParts(std::size_t count, Work work)
{
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&](std::size_t k) {
        try {
            work(k);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<std::size_t> leftOver;
    leftOver.reserve(count);
    for (std::size_t k = 1; k < count; ++k) {
        try {
            threads.emplace_back(run, k);
        } catch (const std::system_error&) {
            leftOver.push_back(k);
        } catch (const std::bad_alloc&) {
            leftOver.push_back(k);
        }
    }
    run(0);
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t k : leftOver)
        run(k);
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// A hint that `p` will be read soon.
inline void Prefetch(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

}  // namespace brisolde
