#include "qr/packed_penalty.h"

#include <bit>

#include "qr/mask_penalty.h"

namespace veltrane::qr {

namespace {

constexpr std::int32_t kMaxSize = 177;

template <int N>
struct Bits {
    std::uint64_t w[N];

    Bits operator&(const Bits& o) const {
        Bits r;
        for (int i = 0; i < N; ++i)
            r.w[i] = w[i] & o.w[i];
        return r;
    }
    Bits operator|(const Bits& o) const {
        Bits r;
        for (int i = 0; i < N; ++i)
            r.w[i] = w[i] | o.w[i];
        return r;
    }
    Bits operator^(const Bits& o) const {
        Bits r;
        for (int i = 0; i < N; ++i)
            r.w[i] = w[i] ^ o.w[i];
        return r;
    }
    Bits operator~() const {
        Bits r;
        for (int i = 0; i < N; ++i)
            r.w[i] = ~w[i];
        return r;
    }
    int count() const {
        int n = 0;
        for (int i = 0; i < N; ++i)
            n += std::popcount(w[i]);
        return n;
    }
    bool any() const {
        std::uint64_t a = 0;
        for (int i = 0; i < N; ++i)
            a |= w[i];
        return a != 0;
    }
};

// Bit x of the result is bit x + K of a (bits beyond the end read 0).
template <int K, int N>
Bits<N> next(const Bits<N>& a) {
    Bits<N> r;
    for (int i = 0; i < N; ++i) {
        r.w[i] = (a.w[i] >> K) | (i + 1 < N ? a.w[i + 1] << (64 - K) : 0);
    }
    return r;
}

// Bit x of the result is bit x - K of a (bits before the start read 0).
template <int K, int N>
Bits<N> previous(const Bits<N>& a) {
    Bits<N> r;
    for (int i = 0; i < N; ++i) {
        r.w[i] = (a.w[i] << K) | (i > 0 ? a.w[i - 1] >> (64 - K) : 0);
    }
    return r;
}

template <int N>
Bits<N> load(const std::uint64_t* p) {
    Bits<N> r;
    for (int i = 0; i < N; ++i)
        r.w[i] = p[i];
    return r;
}

// Runs of five or more equal modules: with eq bit x meaning "module x equals
// module x + 1", a run of n >= 5 holds n - 4 windows of five equal modules
// and costs n - 2 = (n - 4) + 2 for its first window.
template <int N>
int runPenalty(const Bits<N>& windows, const Bits<N>& starts) {
    return windows.count() + 2 * starts.count();
}

// Inlined into each build of packedPenalty, so that the counts use the
// processor's population count where it has one.
template <int N>
[[gnu::always_inline]] inline std::int32_t scoreRows(const std::uint64_t* masked, std::int32_t h) {
    Bits<N> valid{};
    for (std::int32_t x = 0; x < h; ++x) {
        valid.w[x / 64] |= std::uint64_t{1} << (x % 64);
    }
    const Bits<N> validPairs = valid & next<1>(valid);  // bits 0 .. size - 2
    Bits<N> rows[kMaxSize];
    Bits<N> light[kMaxSize];
    Bits<N> equalRight[kMaxSize];  // module x equals module x + 1 in the row
    std::int32_t runs = 0;
    std::int32_t squares = 0;
    std::int32_t finders = 0;
    std::int32_t dark = 0;
    for (std::int32_t y = 0; y < h; ++y) {
        const Bits<N> r = load<N>(masked + static_cast<std::size_t>(y) * N);
        const Bits<N> l = ~r & valid;
        const Bits<N> e = ~(r ^ next<1>(r)) & validPairs;
        rows[y] = r;
        light[y] = l;
        equalRight[y] = e;
        dark += r.count();
        const Bits<N> windows = e & next<1>(e) & next<2>(e) & next<3>(e);
        runs += runPenalty(windows, windows & ~previous<1>(e));
        const Bits<N> finder =
            r & next<1>(l) & next<2>(r) & next<3>(r) & next<4>(r) & next<5>(l) & next<6>(r);
        if (finder.any()) {
            const Bits<N> after = next<7>(l) & next<8>(l) & next<9>(l) & next<10>(l);
            const Bits<N> before =
                previous<1>(l) & previous<2>(l) & previous<3>(l) & previous<4>(l);
            finders += (finder & (after | before)).count();
        }
    }
    Bits<N> equalDown[kMaxSize];  // module in row y equals the one in row y + 1
    for (std::int32_t y = 0; y + 1 < h; ++y) {
        equalDown[y] = ~(rows[y] ^ rows[y + 1]) & valid;
        squares += (equalDown[y] & equalRight[y] & equalRight[y + 1]).count();
    }
    for (std::int32_t y = 0; y + 4 < h; ++y) {
        const Bits<N> windows =
            equalDown[y] & equalDown[y + 1] & equalDown[y + 2] & equalDown[y + 3];
        runs += runPenalty(windows, y == 0 ? windows : windows & ~equalDown[y - 1]);
    }
    for (std::int32_t y = 0; y + 6 < h; ++y) {
        const Bits<N> finder = rows[y] & light[y + 1] & rows[y + 2] & rows[y + 3] & rows[y + 4] &
                               light[y + 5] & rows[y + 6];
        if (!finder.any()) {
            continue;
        }
        Bits<N> lightAround{};
        if (y + 10 < h) {
            lightAround = light[y + 7] & light[y + 8] & light[y + 9] & light[y + 10];
        }
        if (y >= 4) {
            lightAround = lightAround | (light[y - 1] & light[y - 2] & light[y - 3] & light[y - 4]);
        }
        finders += (finder & lightAround).count();
    }
    return runs + 3 * squares + 40 * finders +
           掩码辅助类::darkRatioPenalty(dark, static_cast<std::int64_t>(h) * h);
}

}  // namespace

// Not under ThreadSanitizer: the clone resolver runs at load time, before the
// sanitizer's runtime is up, and an instrumented resolver crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VELTRANE_WITH_POPCNT_BUILD __attribute__((target_clones("popcnt", "default")))
#else
#define VELTRANE_WITH_POPCNT_BUILD
#endif

VELTRANE_WITH_POPCNT_BUILD
std::int32_t packedPenalty(const std::uint64_t* rows, std::int32_t size, int words) {
    switch (words) {
        case 1:
            return scoreRows<1>(rows, size);
        case 2:
            return scoreRows<2>(rows, size);
        default:
            return scoreRows<3>(rows, size);
    }
}

}  // namespace veltrane::qr
