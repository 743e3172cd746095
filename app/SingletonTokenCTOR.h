#pragma once

namespace pnc::pnc_common::templates::singletons {

// Gives T exactly one process-wide instance, built on the first call of
// instance() (thread-safe local static) and destroyed at process exit.
// T's only constructor takes a `token`, which only this template can create,
// so nobody else can build a second T.
template <typename T>
class SingletonTokenCTOR {
public:
    SingletonTokenCTOR(const SingletonTokenCTOR&) = delete;
    SingletonTokenCTOR& operator=(const SingletonTokenCTOR&) = delete;

    static T& instance() {
        static T k_ins{token{}};
        return k_ins;
    }

protected:
    struct token {
    private:
        // Explicit, so that `token{}` is not aggregate initialisation open to everyone.
        explicit token() = default;
        friend class SingletonTokenCTOR<T>;
    };

    SingletonTokenCTOR() = default;
    virtual ~SingletonTokenCTOR() = default;
};

}  // namespace pnc::pnc_common::templates::singletons
