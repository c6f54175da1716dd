// Running openEMS on a model and reading the port: its voltage and current
// over time, the input impedance over the band from them, and the line
// impedance of a tube pair fitted to that.
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fullwave/fdtd.h"
#include "runner/program.h"

namespace kvnec::fdtd {

// One probe's time series as openEMS writes it: lines "t value" (s, and V
// or A) after comment lines that start with "%".
struct Signal {
    std::vector<double> t, v;
};
// Throws std::runtime_error for a line that is neither, or fewer than two
// samples.
Signal ReadProbe(const std::string& text, const std::string& name);

// How far a signal has died down: the largest swing about its own mean over
// the last tenth of the record, over the largest magnitude of the whole
// record. The mean is taken out because the pulse's DC content leaves a
// static charge that never decays and does not matter at the band's
// frequencies.
double TailToPeak(const Signal& s);
// A port whose voltage and current both end below this (-60 dB) has given
// off what the pulse put in: what is left changes the impedance by less than
// a part in a thousand.
inline constexpr double kDecayLimit = 1e-3;

// Whether a run may end where the port's record now ends, before its step
// count: the record reaches past settleNs (the pulse has passed) and both
// the voltage and the current have died down (TailToPeak) to kEndAtDecay,
// half the decay limit, so that the samples still to come before openEMS
// stops cannot put them back above it.
inline constexpr double kEndAtDecay = kDecayLimit / 2;
bool PortRungDown(const Signal& u, const Signal& i, double settleNs);

// The spectrum of a signal at `hz`: the sum of v e^(-j 2 pi f t) dt over its
// samples, with each sample's own time (the current is sampled half a step
// after the voltage).
std::complex<double> Spectrum(const Signal& s, double hz);

struct PortPoint {
    double mhz = 0;
    std::complex<double> z;  // ohm
    double swr = 0;          // against the port's resistance
};

struct RunFigures {
    long long cells = 0;
    long long timesteps = 0;  // the cap written into the model
    long long stepsRun = 0;   // as openEMS last reported
    double seconds = 0;       // wall time of openEMS
    double decay = 0;         // the larger TailToPeak of voltage and current
};

// The far field at one frequency as power gain, the radiation intensity
// over the power the port accepted (dBi, the figure nec2c's RP card gives
// for a lossless antenna): toward +x (theta 90, phi 0), toward -x (theta
// 90, phi 180) and the largest over the grid; and the power check, what
// the grid's sphere says was radiated over what the port accepted (1 when
// the two agree, as nec2c's average gain).
struct FarFieldPoint {
    double mhz = 0;
    double forwardDbi = 0, backwardDbi = 0, peakDbi = 0;
    double radiatedOverAccepted = 0;
};

// The far field from the radiated power per unit area, intensity[i][j] at
// phi = i * step and theta = j * step (phi-major, as nf2ff writes it) at
// `radiusM` metres, and the port's accepted power in watts. The sphere is
// integrated by Simpson's rule in theta and the plain sum in phi. Throws
// std::invalid_argument for a grid of another size or no accepted power.
FarFieldPoint FarFieldFromIntensity(
    double mhz, const std::vector<double>& intensity, double radiusM, double acceptedWatts);

struct FdtdResult {
    std::vector<PortPoint> points;
    std::vector<FarFieldPoint> farField;  // at the far-field box's frequencies, when the model has one
    RunFigures figures;
};

struct FdtdRunOptions {
    double timeLimitSeconds = 1800;
    int threads = 1;
    // A run of minutes gives way to the machine's other work; its time limit
    // is long enough for a busy machine (the D/d 1.1 line took 700 s at a
    // load of 5).
    int niceness = 10;
    std::string scratchDir;          // the system's temporary folder when empty
    std::string* keepDir = nullptr;  // set: the folder is kept and named here
    StopToken* stop = nullptr;
    // openEMS's time step as it reports it, and the model's step count.
    std::function<void(long long step, long long total)> progress;
    // Ends openEMS once the port has rung down (PortRungDown, read from its
    // probe files as openEMS writes them, twice the pulse's length settling)
    // through the file ABORT openEMS looks for, which ends a run as its step
    // count would: the field dumps are written. The step count stays the cap.
    bool endAtDecay = false;
};

// `count` frequencies evenly spaced over the band, both ends included.
std::vector<double> BandFrequencies(const Band& band, int count);

// Writes the model into a fresh scratch folder, runs "openEMS" there under
// nice with the time limit, reads the port's probes, checks their decay
// (kDecayLimit, else std::runtime_error) and gives the impedance at `mhz`.
// A model with a far-field box then has "nf2ff" run on its dumps, under the
// same nice and the time left, and its far field read.
// The folder is removed afterwards, on failure and stop too, unless
// options.keepDir is set. A missing openEMS throws SolverNotFound naming
// its Debian package, a stop SolverStopped.
FdtdResult RunOpenEms(const Model& model, const std::vector<double>& mhz, const FdtdRunOptions& options);

// The ends of a measured line: the port and the load each reach across the
// gap with a short lead (a series inductance) and sit on the tubes' end
// faces (a shunt capacitance), alike at both ends.
struct LineEnds {
    double seriesNh = 0;
    double shuntPf = 0;
};

// The input impedance of a lossless line of impedance z0 and electrical
// length lengthMm closed by loadOhm, with those ends, at `mhz`.
std::complex<double> LineInput(double z0, double lengthMm, const LineEnds& ends, double loadOhm, double mhz);

// The line whose LineInput fits the points best: least squares of the
// impedance relative to its size (Levenberg-Marquardt from the best Z0 and
// length of a coarse grid). rms is that relative misfit.
struct LineFit {
    double z0 = 0;
    double lengthMm = 0;
    LineEnds ends;
    double rms = 0;
};
LineFit FitLine(const std::vector<PortPoint>& points, double loadOhm, double lengthMm);

// A dipole's first series resonance: the first frequency, going up, where
// the reactance crosses zero from below, and the resistance there, both
// interpolated linearly between the two points around it. Empty when the
// reactance never crosses zero upwards.
struct Resonance {
    double mhz = 0;
    double ohm = 0;
};
std::optional<Resonance> FirstResonance(const std::vector<PortPoint>& points);

}  // namespace kvnec::fdtd
