/*
 * Measures integrated loudness and true peak through libebur128, which is bound at run time with
 * dlopen rather than linked. library() resolves the five functions once, thread-safely, and every
 * member reaches the library through it; loaded is true only when all five were found. A meter
 * must be opened with its channel count and sample rate before add() feeds it interleaved 16-bit
 * frames. Both readings can then be taken at any point and cover the frames added so far.
 */
#include "import/LoudnessMeter.h"

#include <ebur128.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// The functions of libebur128 the meter uses, looked up once.
struct Library {
    decltype(&ebur128_init) init = nullptr;
    decltype(&ebur128_destroy) destroy = nullptr;
    decltype(&ebur128_add_frames_short) addFramesShort = nullptr;
    decltype(&ebur128_loudness_global) loudnessGlobal = nullptr;
    decltype(&ebur128_true_peak) truePeak = nullptr;
    bool loaded = false;
};

const Library& library()
{
    static Library lib;
    static std::once_flag once;
    std::call_once(once, [] {
        // The versioned soname is tried first, then the unversioned one. If neither loads, the
        // pointers stay null and loaded stays false.
        void* handle = dlopen("libebur128.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            handle = dlopen("libebur128.so", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        lib.init = reinterpret_cast<decltype(lib.init)>(dlsym(handle, "ebur128_init"));
        lib.destroy = reinterpret_cast<decltype(lib.destroy)>(dlsym(handle, "ebur128_destroy"));
        lib.addFramesShort = reinterpret_cast<decltype(lib.addFramesShort)>(dlsym(handle, "ebur128_add_frames_short"));
        lib.loudnessGlobal = reinterpret_cast<decltype(lib.loudnessGlobal)>(dlsym(handle, "ebur128_loudness_global"));
        lib.truePeak = reinterpret_cast<decltype(lib.truePeak)>(dlsym(handle, "ebur128_true_peak"));
        // loaded needs every symbol, so code that checks available() can call any of the pointers
        // without testing it for null.
        lib.loaded = lib.init && lib.destroy && lib.addFramesShort && lib.loudnessGlobal && lib.truePeak;
    });
    return lib;
}

}  // namespace

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
    unsigned channels = 0;
};

LoudnessMeter::LoudnessMeter() : m_state(std::make_unique<State>()) {}

LoudnessMeter::~LoudnessMeter()
{
    // Only a meter that was opened is destroyed. The library function takes the address of the
    // state pointer.
    if (m_state->meter)
        library().destroy(&m_state->meter);
}

bool LoudnessMeter::available() { return library().loaded; }

bool LoudnessMeter::open(int channels, int sampleRate)
{
    // A second open on the same meter is refused instead of replacing the state it already has.
    if (!available() || channels < 1 || sampleRate < 1 || m_state->meter)
        return false;
    // MODE_I turns on the gated integrated measurement and MODE_TRUE_PEAK the oversampled peak.
    // The two readers below depend on these flags.
    m_state->meter = library().init(unsigned(channels), static_cast<unsigned long>(sampleRate),
                                    EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    // channels is stored even when init failed. truePeakDb's loop tests meter on every pass, so it
    // makes no queries in that case.
    m_state->channels = unsigned(channels);
    return m_state->meter != nullptr;
}

bool LoudnessMeter::add(const int16_t* frames, size_t count)
{
    // count is in frames, that is, samples per channel: a stereo call with count 1024 reads 2048
    // int16 values.
    return m_state->meter && library().addFramesShort(m_state->meter, frames, count) == EBUR128_SUCCESS;
}

double LoudnessMeter::integratedLoudness() const
{
    double loudness = -std::numeric_limits<double>::infinity();
    if (!m_state->meter || library().loudnessGlobal(m_state->meter, &loudness) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();
    // Any non-finite result, NaN included, is reported as -infinity, so callers only have one
    // value to test for.
    return std::isfinite(loudness) ? loudness : -std::numeric_limits<double>::infinity();
}

double LoudnessMeter::truePeakDb() const
{
    double highest = 0;
    for (unsigned c = 0; m_state->meter && c < m_state->channels; ++c) {
        double peak = 0;
        if (library().truePeak(m_state->meter, c, &peak) == EBUR128_SUCCESS)
            highest = std::max(highest, peak);
    }
    // The library gives a linear sample ratio, which 20·log10 turns into dB: 1.0 gives 0 dB and
    // 0.5 gives about -6.02 dB. A highest of 0, from nothing measured or every query failing,
    // gives -infinity.
    return highest > 0 ? 20.0 * std::log10(highest) : -std::numeric_limits<double>::infinity();
}
