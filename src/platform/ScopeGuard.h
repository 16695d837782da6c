#pragma once
// Runs a cleanup when the scope that holds it ends, by a return or by an
// exception, for a state a call sets and must put back (a handle lent to
// another object, a cursor, a dataset's switches).
//
//   const plat::ScopeGuard desanexar([&] { pedido.SetClient(nullptr); });
//
// What it promises:
// - The cleanup runs exactly once, from the destructor; guards in one scope
//   run in the reverse order of their declaration, as destructors do.
// - The cleanup must not throw: it runs from a destructor (noexcept), so an
//   exception it lets out ends the process.
// - Neither copied nor moved: the cleanup belongs to the one scope.
// A database transaction has a guard of its own: plat::PgTransaction.
#include <utility>

namespace plat {

template <typename Cleanup>
class ScopeGuard {
public:
    explicit ScopeGuard(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
    ~ScopeGuard() { cleanup_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Cleanup cleanup_;
};

}  // namespace plat
