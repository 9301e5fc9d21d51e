#include "opl3/core.h"

#include "opl3/envelope.h"
#include "opl3/kernels.h"
#include "opl3/sign_runs.h"
#include "opl3/tables.h"
#include "opl3/waves.h"

#include <algorithm>
#include <cstring>

namespace pc::opl3 {
namespace {

constexpr int kChipRate = 49716;
constexpr uint8_t kKslShift[4] = {8, 1, 2, 0}; // KSL 0, 3, 1.5, 6 dB an octave

inline int tremolo_of(int pos, int shift) { return (pos < 105 ? pos : 210 - pos) >> shift; }

inline int16_t clip16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Phase step of an operator per chip sample, with vibrato at position vibpos.
uint32_t phase_step(const State& s, const Slot& op) {
    const Channel& c = s.ch[op.channel];
    uint32_t f = c.fnum;
    if (op.vib) {
        int range = (f >> 7) & 7;
        if (!(s.vibpos & 3)) range = 0;
        else if (s.vibpos & 1) range >>= 1;
        range >>= s.vibshift;
        if (s.vibpos & 4) range = -range;
        f = static_cast<uint16_t>(f + range);
    }
    uint32_t base = (f << c.block) >> 1;
    return (base * multiplier_halves(op.mult)) >> 1;
}

// The noise register stepped n times: a 23-bit Galois shift register.
inline uint32_t noise_step(uint32_t n) { return (n >> 1) ^ ((n & 1) ? 0x400181u : 0u); }

uint32_t noise_advance(uint32_t n, uint64_t steps) {
    // The step is linear over GF(2): square its matrix (as the images of 24 unit vectors) for long jumps.
    uint32_t m[24], sq[24];
    for (int i = 0; i < 24; ++i) m[i] = noise_step(1u << i);
    auto apply = [](const uint32_t* mat, uint32_t v) {
        uint32_t r = 0;
        for (int i = 0; i < 24; ++i)
            if ((v >> i) & 1) r ^= mat[i];
        return r;
    };
    while (steps) {
        if (steps & 1) n = apply(m, n);
        steps >>= 1;
        if (!steps) break;
        for (int i = 0; i < 24; ++i) sq[i] = apply(m, m[i]);
        std::memcpy(m, sq, sizeof m);
    }
    return n;
}

enum class Mod : uint8_t { Zero, Feedback, Slot, HiHat, Snare, Cymbal };

} // namespace

Core::Core(uint32_t rate) : avx2_(have_avx2()), avx512_(have_avx512()) {
    reset(s_);
    ratio_ = std::max<int32_t>(1, static_cast<int32_t>((static_cast<uint64_t>(rate) << 10) / kChipRate));
    // Division by ratio_ as a multiply and a shift, exact for every dividend the resampler makes:
    // |n| < 2^N with N = 16 + bits(ratio_), shift = N + bits(ratio_), multiplier floor(2^shift / ratio_) + 1
    // (then multiplier * ratio_ - 2^shift <= ratio_ <= 2^(shift - N), which makes the quotient exact).
    int bits = 0;
    while ((int64_t{1} << bits) < ratio_) ++bits;
    // The multiplier is below 2^(17 + bits) <= 2^29: it fits the vector kernels' 32-bit lanes.
    resampling_.ratio = ratio_;
    resampling_.shift = 16 + 2 * bits;
    resampling_.mul = static_cast<uint32_t>(((uint64_t{1} << resampling_.shift) / static_cast<uint64_t>(ratio_)) + 1);
}

void Core::wake() {
    for (int j = 0; j < kSlots; ++j) {
        if (asleep_[j]) s_.slot[j].phase += asleep_step_[j] * (samples_ - asleep_from_[j]);
        asleep_[j] = false;
        live_[j] = static_cast<uint8_t>(j);
    }
    nlive_ = kSlots;
    asleep_mix_l_ = asleep_mix_r_ = 0;
}

void Core::update_weights() {
    std::fill_n(weight_l_, kSlots, 0);
    std::fill_n(weight_r_, kSlots, 0);
    for (const Channel& c : s_.ch)
        for (uint8_t src : c.out) {
            if (src == kNone) continue;
            weight_l_[src] += c.left;
            weight_r_[src] += c.right;
        }
    s_.routing_changed = false;
}

void Core::generate(int16_t* lr, size_t frames) {
    if (frames == 0) return;
    if (s_.routing_changed) update_weights();
    // The chip samples this call takes in, rendered a chunk at a time. Each output frame interpolates
    // between the last two samples taken, after taking as many as its count says; here that runs in
    // two passes over each chunk: first where each frame reads and with what weight (integers only),
    // then the frames themselves, a loop without branches.
    int64_t left = (count_ + int64_t{1024} * static_cast<int64_t>(frames - 1)) / ratio_;
    const int32_t ratio = ratio_;
    int32_t count = count_;
    // in_[0] and in_[1]: the two samples taken last; then what is yet to be taken.
    int16_t* in_l = in_l_;
    int16_t* in_r = in_r_;
    in_l[0] = old_[0], in_r[0] = old_[1], in_l[1] = cur_[0], in_r[1] = cur_[1];
    int have = 2; // samples in in_
    int q = 1;    // where the last one taken is
    size_t i = 0;
    bool short_of_samples = true;
    while (i < frames) {
        if (short_of_samples && left > 0) {
            // Chunks end on the tremolo clock's 64-sample steps, so a span need not be split there;
            // long ones while nothing sounds, where the work is all in the spans' set-up.
            const int n = static_cast<int>(std::min<int64_t>((quiet_ ? kSpan : kLoudSpan) - (s_.timer & 63), left));
            render(n);
            std::copy_n(chip_l_, n, in_l + have);
            std::copy_n(chip_r_, n, in_r + have);
            have += n;
            left -= n;
        }
        // The frames this chunk completes: frame j takes floor((count + 1024 j) / ratio) samples after
        // in_[q] in all, which must be there.
        const int64_t fit = ((int64_t{have - q}) * ratio - count + 1023) / 1024;
        int done = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>({fit, static_cast<int64_t>(frames - i), kMaxOut})));
        short_of_samples = done == fit;
        if (done > 0) {
            if (avx2_) resample_avx2(resampling_, in_l, in_r, q, count, lr + 2 * i, done);
            else resample(resampling_, in_l, in_r, q, count, lr + 2 * i, done);
            const int32_t last = count + 1024 * (done - 1), take = resampling_.divide(last);
            q += take;
            count = last - take * ratio + 1024;
        }
        i += static_cast<size_t>(done);
        if (done == 0 && left <= 0) break; // cannot happen: left counts every sample the frames take
        // Keep the last two taken and what is not taken yet at the front.
        const int keep = have - (q - 1);
        std::copy_n(in_l + q - 1, keep, in_l);
        std::copy_n(in_r + q - 1, keep, in_r);
        have = keep;
        q = 1;
    }
    count_ = count;
    old_[0] = in_l[0], old_[1] = in_r[0], cur_[0] = in_l[1], cur_[1] = in_r[1];
}

void Core::render(int n) {
    int done = 0;
    while (done < n) {
        int m = n - done;
        bool am = false, vib = false;
        for (int i = 0; i < nlive_; ++i) {
            const Slot& op = s_.slot[live_[i]];
            if (op.am && op.gen != Gen::Off) am = true;
            if (op.vib && ((s_.ch[op.channel].fnum >> 7) & 7) >> s_.vibshift) vib = true;
        }
        // Tremolo holds for 64 samples and vibrato for 1024, both on the timer's boundaries; a span
        // keeps to one value of each. A tremolo depth changed since the last sample shows one sample late.
        if (am) {
            m = std::min(m, 64 - (s_.timer & 63));
            if (s_.tremolo != tremolo_of(s_.tremolopos, s_.tremoloshift)) m = 1;
        }
        if (vib) m = std::min(m, 1024 - (s_.timer & 1023));
        render_span(m, chip_l_ + done, chip_r_ + done);
        done += m;
    }
}

void Core::render_span(int m, int16_t* left, int16_t* right) {
    State& s = s_;
    const Tables& tab = tables();
    const uint16_t timer = s.timer;
    const bool rhythm = s.rhythm & 0x20;

    uint32_t phase0[kSlots], step[kSlots];
    Mod mod[kSlots];
    bool silent[kSlots];   // no magnitude left for the whole span: only the sign of the wave shows
    bool constant[kSlots]; // and that sign cannot change either: every output is value[j]
    int16_t value[kSlots];
    // Only the live slots are looked at; an asleep one modulates with its constant value.
    const uint8_t* live = live_;
    const int nlive = nlive_;
    for (int j = 0; j < kSlots; ++j) constant[j] = asleep_[j], value[j] = uniform_value_[j];
    for (int i = 0; i < nlive; ++i) {
        const int j = live[i];
        Slot& op = s.slot[j];
        phase0[j] = op.phase;
        step[j] = phase_step(s, op);
        int base = op.tl * 4 + (op.ksl_att >> kKslShift[op.ksl]) + (op.am ? s.tremolo : 0);
        EnvelopeSpan env = envelope_span(s, op, timer, m, base, levels_[j]);
        silent[j] = env.constant && env.first == kSilentLevel;
        Mod k = Mod::Zero;
        if (op.mod == kSelf) k = s.ch[op.channel].fb ? Mod::Feedback : Mod::Zero;
        else if (op.mod != kNone) k = Mod::Slot;
        if (rhythm) {
            if (j == 13) k = Mod::HiHat;
            else if (j == 14) k = Mod::Zero;
            else if (j == 16) k = Mod::Snare;
            else if (j == 17) k = Mod::Cymbal;
        }
        mod[j] = k;
        // The levels are read by loud operators and the rhythm instruments' loop.
        if (!env.written && (!silent[j] || k > Mod::Slot)) std::fill_n(levels_[j], m, env.first);
        constant[j] = false;
        value[j] = 0;
        if (silent[j]) {
            const SignRule r = sign_rule(op.wf);
            const int ph = static_cast<int>(op.phase >> 9);
            auto sign = [&](int x) { return static_cast<int16_t>(-((x & r.mask) == r.value)); };
            if (r.mask == 0) {
                constant[j] = true; // waves 1, 2, 3 and 5 are never negative
            } else if (step[j] == 0) {
                // A phase that stands still: the sign holds if its modulation does.
                const int16_t last = out_[j][1], before = out_[j][0];
                if (k == Mod::Zero) constant[j] = true, value[j] = sign(ph);
                else if (k == Mod::Slot && constant[op.mod]) constant[j] = true, value[j] = sign(ph + value[op.mod]);
                else if (k == Mod::Feedback && last == before && sign(ph + last) == last)
                    constant[j] = true, value[j] = last;
            }
        }
        op.phase = phase0[j] + step[j] * static_cast<uint32_t>(m);
    }

    // Noise, one bit a sample: only the rhythm instruments hear it.
    uint8_t noise[kSpan];
    if (rhythm) {
        s.noise = noise_advance(s.noise, s.noise_lag);
        s.noise_lag = 0;
        for (int t = 0; t < m; ++t) {
            noise[t] = s.noise & 1;
            s.noise = noise_step(s.noise);
        }
    } else {
        s.noise_lag += m;
    }

    {
        Chain loud_c[kChannels], quiet_c[kChannels];
        int nl = 0, nq = 0, wf_first = -1;
        bool one_wave = true;
        for (int i = 0; i < nlive; ++i) {
            const int j = live[i];
            if (mod[j] != Mod::Feedback || constant[j]) continue;
            const Slot& op = s.slot[j];
            const SignRule r = sign_rule(op.wf);
            Chain c{phase0[j], step[j], 9 - s.ch[op.channel].fb, op.wf, r.mask, r.value, levels_[j], out_[j] + 2};
            if (silent[j]) {
                quiet_c[nq++] = c;
            } else {
                if (wf_first < 0) wf_first = op.wf;
                one_wave = one_wave && op.wf == wf_first;
                loud_c[nl++] = c;
            }
        }
        if (nl && one_wave && wf_first == 0) loud_chains<0>(tab, loud_c, nl, m);
        else if (nl) loud_chains<-1>(tab, loud_c, nl, m);
        for (int k = 0; k < nq; ++k) quiet_chain_runs(quiet_c[k], m);
    }

    for (int i = 0; i < nlive; ++i) {
        const int j = live[i];
        const Slot& op = s.slot[j];
        const int16_t* lv = levels_[j];
        int16_t* o = out_[j] + 2;
        const uint32_t p = phase0[j], d = step[j];
        if (constant[j]) {
            // A row that holds the value already stays as it is. (The two samples before the span
            // are the last span's: the mix may still read them.)
            if (!uniform_[j] || uniform_value_[j] != value[j]) std::fill_n(o, kSpan, value[j]);
            uniform_[j] = true;
            uniform_value_[j] = value[j];
            continue;
        }
        uniform_[j] = false;
        switch (mod[j]) {
        case Mod::Feedback: break; // done above
        case Mod::Zero:
            if (silent[j]) silent_runs(p, d, nullptr, sign_rule(op.wf), o, m);
            else loud_any<false>(tab, avx2_, avx512_, op.wf, p, d, nullptr, lv, o, m);
            break;
        case Mod::Slot: {
            const int16_t* src = out_[op.mod] + 2;
            // A silent modulator gives 0 or -1 only (an asleep one is constant, so silent too).
            if (silent[j] && (constant[op.mod] || silent[op.mod])) silent_runs(p, d, src, sign_rule(op.wf), o, m);
            else if (silent[j]) sign_only<true>(p, d, src, sign_rule(op.wf), o, m);
            else loud_any<true>(tab, avx2_, avx512_, op.wf, p, d, src, lv, o, m);
            break;
        }
        case Mod::HiHat:
        case Mod::Snare:
        case Mod::Cymbal: {
            const uint32_t p13 = phase0[13], d13 = step[13], p17 = phase0[17], d17 = step[17];
            for (int t = 0; t < m; ++t) {
                const uint32_t u = static_cast<uint32_t>(t);
                int hh = ((p13 + d13 * (u + 1)) >> 9) & 0x3FF;
                // the hi-hat sees the cymbal's phase before this sample's step, the cymbal after it
                int cy = ((p17 + d17 * (mod[j] == Mod::HiHat ? u : u + 1)) >> 9) & 0x3FF;
                int bit = ((hh & 0x08) | (((hh >> 5) ^ hh) & 0x04) | (((cy >> 2) ^ cy) & 0x08)) ? 1 : 0;
                int ph;
                if (mod[j] == Mod::HiHat) ph = (bit << 9) | (0x34 << ((bit ^ noise[t]) << 1));
                else if (mod[j] == Mod::Snare) ph = (0x100 << ((hh >> 8) & 1)) ^ (noise[t] << 8);
                else ph = 0x100 | (bit << 9);
                o[t] = wave_any(tab, op.wf, ph, lv[t]);
            }
            break;
        }
        }
    }

    // Mix: the left sum is taken before operators 15-17 and the second bank have their new samples,
    // the right one before 33-35; the right output leaves one chip sample later.
    if (!mix_faint(m, silent, constant, value, left, right)) {
        std::fill_n(mix_l_, m, asleep_mix_l_);
        mix_r_[0] = right_pending_;
        std::fill_n(mix_r_ + 1, m, asleep_mix_r_);
        for (int i = 0; i < nlive; ++i) {
            const int j = live[i];
            if (constant[j] && value[j] == 0 && out_[j][1] == 0) continue; // adds nothing, now or late
            if (int w = weight_l_[j]) {
                const int16_t* o = out_[j] + 2 - (j >= 15 ? 1 : 0);
                for (int t = 0; t < m; ++t) mix_l_[t] += w * o[t];
            }
            if (int w = weight_r_[j]) {
                const int16_t* o = out_[j] + 2 - (j >= 33 ? 1 : 0);
                for (int t = 0; t < m; ++t) mix_r_[t + 1] += w * o[t];
            }
        }
        for (int t = 0; t < m; ++t) left[t] = clip16(mix_l_[t]);
        for (int t = 0; t < m; ++t) right[t] = clip16(mix_r_[t]);
        right_pending_ = mix_r_[m];
    }

    samples_ += static_cast<uint32_t>(m);
    quiet_ = true;
    for (int i = 0; i < nlive; ++i) quiet_ = quiet_ && silent[live[i]];
    int kept = 0;
    for (int i = 0; i < nlive; ++i) {
        const int j = live[i];
        out_[j][0] = out_[j][m];
        out_[j][1] = out_[j][m + 1];
        // Asleep until the next register write: Off and constant, so is what modulates it, and its
        // phase steps evenly (no vibrato), so that it can be caught up at once when it wakes.
        const Slot& op = s.slot[j];
        const bool even = !op.vib || !((((s.ch[op.channel].fnum >> 7) & 7) >> s.vibshift));
        if (!rhythm && constant[j] && op.gen == Gen::Off && even &&
            (op.mod == kNone || op.mod == kSelf || (op.mod < j && asleep_[op.mod]))) {
            asleep_[j] = true;
            asleep_from_[j] = samples_;
            asleep_step_[j] = step[j];
            asleep_mix_l_ += weight_l_[j] * value[j];
            asleep_mix_r_ += weight_r_[j] * value[j];
        } else {
            live_[kept++] = static_cast<uint8_t>(j);
        }
    }
    nlive_ = kept;

    // The clocks: tremolo steps after every 64th sample, vibrato after every 1024th.
    const uint32_t end = static_cast<uint32_t>(timer) + m;
    s.tremolopos = static_cast<uint8_t>((s.tremolopos + ((end >> 6) - (timer >> 6))) % 210);
    s.tremolo = static_cast<uint8_t>(tremolo_of(s.tremolopos, s.tremoloshift));
    s.vibpos = static_cast<uint8_t>((s.vibpos + ((end >> 10) - (timer >> 10))) & 7);
    s.timer = static_cast<uint16_t>(end);
}

} // namespace pc::opl3
