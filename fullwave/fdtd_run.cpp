#include "fullwave/fdtd_run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "calc/number_text.h"
#include "fullwave/hdf5_read.h"
#include "nec/criteria.h"
#include "nec/report.h"
#include "output/files.h"

namespace kvnec::fdtd {

namespace {

constexpr std::size_t kLargestProbe = 512u << 20;

// The last "Timestep: N" openEMS printed into its log, or -1.
long long LastTimestep(const std::string& log)
{
    const std::string key = "Timestep:";
    const std::size_t at = log.rfind(key);
    if (at == std::string::npos)
        return -1;
    std::size_t i = at + key.size();
    while (i < log.size() && log[i] == ' ')
        ++i;
    long long n = 0;
    bool any = false;
    for (; i < log.size() && log[i] >= '0' && log[i] <= '9'; ++i) {
        n = n * 10 + (log[i] - '0');
        any = true;
    }
    return any ? n : -1;
}

// The steps of a finished run: "Time for N iterations with ..." at the end
// of openEMS's log, or -1.
long long StepsRun(const std::string& log)
{
    const std::string key = "Time for ";
    const std::size_t at = log.rfind(key);
    if (at == std::string::npos)
        return -1;
    const auto w = Words(log.substr(at + key.size(), 40));
    const auto n = w.empty() ? std::nullopt : kv::TryReadDecimal(w[0]);
    return n ? static_cast<long long>(*n) : -1;
}

Signal ReadProbeFile(const std::string& dir, const std::string& name)
{
    const std::string path = dir + "/" + name;
    const kv::BoundedRead r = kv::ReadRegularFile(path, kLargestProbe);
    if (r.error != 0)
        throw std::runtime_error("cannot read openEMS's probe " + path + ": " + std::strerror(r.error));
    return ReadProbe(r.bytes, name);
}

// The probe as far as openEMS has written it: whole lines only, nothing
// while it holds fewer than two samples.
std::optional<Signal> ReadProbeSoFar(const std::string& dir, const std::string& name)
{
    const kv::BoundedRead r = kv::ReadRegularFile(dir + "/" + name, kLargestProbe);
    const std::size_t end = r.bytes.rfind('\n');
    if (r.error != 0 || end == std::string::npos)
        return std::nullopt;
    try {
        return ReadProbe(r.bytes.substr(0, end + 1), name);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// openEMS's frequency-domain field dumps are 2 * sum v e^(-j w t) dt, twice
// Spectrum; the port's accepted power, 1/2 Re(U I*), is taken at the same
// scale so that the two powers compare.
double AcceptedWatts(const Signal& u, const Signal& i, double hz)
{
    return 0.5 * std::real(2.0 * Spectrum(u, hz) * std::conj(2.0 * Spectrum(i, hz)));
}

// What a time limit's message adds about the scratch folder, when it is kept.
std::string KeptNote(const FdtdRunOptions& o, const std::string& dir)
{
    return o.keepDir ? "its files are kept in " + dir : std::string();
}

std::vector<FarFieldPoint> RunNf2ff(const FarFieldBox& box, const std::string& dir, const Signal& u, const Signal& i,
    double timeLimitSeconds, const FdtdRunOptions& o)
{
    {
        std::ofstream f(dir + "/nf2ff.xml", std::ios::binary);
        f << WriteNf2ffXml(box);
        if (!f)
            throw std::runtime_error("cannot write " + dir + "/nf2ff.xml");
    }
    ProgramRun run;
    run.command = {"nf2ff", "nf2ff.xml"};
    run.workDir = dir;
    run.logPath = dir + "/nf2ff.log";
    run.timeLimitSeconds = timeLimitSeconds;
    run.niceness = o.niceness;
    run.stop = o.stop;
    CheckProgramEnd(RunProgram(run), "nf2ff", "openems", run.logPath, timeLimitSeconds, KeptNote(o, dir));
    const std::string file = dir + "/nf2ff.h5";
    const std::vector<double> r = hdf5::ReadDataset(file, "/Mesh/r").values;
    if (r.size() != 1 || hdf5::ReadDataset(file, "/Mesh/theta").values.size() != std::size_t(FarFieldThetas()) ||
        hdf5::ReadDataset(file, "/Mesh/phi").values.size() != std::size_t(FarFieldPhis())) {
        throw std::runtime_error("nf2ff's result " + file + " is not on the grid it was given");
    }
    std::vector<FarFieldPoint> points;
    for (std::size_t n = 0; n < box.mhz.size(); ++n) {
        const hdf5::Array p = hdf5::ReadDataset(file, "/nf2ff/P_rad/FD/f" + std::to_string(n));
        if (p.dims != std::vector<std::size_t>{std::size_t(FarFieldPhis()), std::size_t(FarFieldThetas())})
            throw std::runtime_error("nf2ff's result " + file + " is not on the grid it was given");
        const double hz = box.mhz[n] * 1e6;
        points.push_back(FarFieldFromIntensity(box.mhz[n], p.values, r[0], AcceptedWatts(u, i, hz)));
    }
    return points;
}

}  // namespace

FarFieldPoint FarFieldFromIntensity(
    double mhz, const std::vector<double>& intensity, double radiusM, double acceptedWatts)
{
    const int thetas = FarFieldThetas(), phis = FarFieldPhis();
    if (intensity.size() != std::size_t(thetas) * phis || !(radiusM > 0) || !(acceptedWatts > 0))
        throw std::invalid_argument("a far field needs its whole grid, a distance and accepted power");
    const double step = kFarFieldStepDegrees * std::numbers::pi / 180;
    const auto dbi = [&](double perUnitArea) {
        const double gain = 4 * std::numbers::pi * perUnitArea * radiusM * radiusM / acceptedWatts;
        // nec2c's floor for a gain of nothing.
        return gain > 1e-99 ? std::max(10 * std::log10(gain), -999.99) : -999.99;
    };
    const auto at = [&](int phi, int theta) { return intensity[std::size_t(phi) * thetas + theta]; };
    FarFieldPoint p;
    p.mhz = mhz;
    double radiated = 0, peak = 0;
    for (int i = 0; i < phis; ++i) {
        for (int j = 0; j < thetas; ++j) {
            // Simpson's rule in theta (an even count of steps), the plain sum
            // in phi, which goes once round.
            const double weight = (j == 0 || j == thetas - 1) ? 1.0 / 3 : (j % 2 ? 4.0 / 3 : 2.0 / 3);
            radiated += weight * at(i, j) * std::sin(j * step) * step * step;
            peak = std::max(peak, at(i, j));
        }
    }
    p.radiatedOverAccepted = radiated * radiusM * radiusM / acceptedWatts;
    p.forwardDbi = dbi(at(0, 90 / kFarFieldStepDegrees));
    p.backwardDbi = dbi(at(180 / kFarFieldStepDegrees, 90 / kFarFieldStepDegrees));
    p.peakDbi = dbi(peak);
    return p;
}

Signal ReadProbe(const std::string& text, const std::string& name)
{
    Signal s;
    for (const std::string& line : SplitLines(text)) {
        const auto w = Words(line);
        if (w.empty() || w[0][0] == '%')
            continue;
        const auto t = w.size() >= 2 ? kv::TryReadDecimal(w[0]) : std::nullopt;
        const auto v = w.size() >= 2 ? kv::TryReadDecimal(w[1]) : std::nullopt;
        if (!t || !v)
            throw std::runtime_error("openEMS's probe " + name + " has an unreadable line: " + line.substr(0, 80));
        s.t.push_back(*t);
        s.v.push_back(*v);
    }
    if (s.t.size() < 2)
        throw std::runtime_error("openEMS's probe " + name + " holds fewer than two samples");
    return s;
}

double TailToPeak(const Signal& s)
{
    const std::size_t n = s.v.size();
    const std::size_t from = n - std::max<std::size_t>(1, n / 10);
    double peak = 0, mean = 0;
    for (double v : s.v)
        peak = std::max(peak, std::fabs(v));
    for (std::size_t i = from; i < n; ++i)
        mean += s.v[i];
    mean /= static_cast<double>(n - from);
    double swing = 0;
    for (std::size_t i = from; i < n; ++i)
        swing = std::max(swing, std::fabs(s.v[i] - mean));
    return peak > 0 ? swing / peak : 0;
}

bool PortRungDown(const Signal& u, const Signal& i, double settleNs)
{
    const auto settled = [settleNs](const Signal& s) { return s.t.size() >= 2 && s.t.back() * 1e9 > settleNs; };
    return settled(u) && settled(i) && TailToPeak(u) <= kEndAtDecay && TailToPeak(i) <= kEndAtDecay;
}

std::complex<double> Spectrum(const Signal& s, double hz)
{
    const double dt = s.t[1] - s.t[0];
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < s.t.size(); ++i)
        sum += s.v[i] * std::polar(1.0, -2 * std::numbers::pi * hz * s.t[i]);
    return sum * dt;
}

std::vector<double> BandFrequencies(const Band& band, int count)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back(count == 1 ? band.lowMhz : band.lowMhz + (band.highMhz - band.lowMhz) * i / (count - 1));
    return f;
}

FdtdResult RunOpenEms(const Model& model, const std::vector<double>& mhz, const FdtdRunOptions& o)
{
    if (o.stop && o.stop->Stopped())
        throw SolverStopped();
    const ScratchFolder scratch("kvarnis-fdtd-", o.scratchDir, o.keepDir);
    const std::string& dir = scratch.Path();
    {
        std::ofstream f(dir + "/model.xml", std::ios::binary);
        f << WriteXml(model);
        if (!f)
            throw std::runtime_error("cannot write " + dir + "/model.xml");
    }
    const std::string logPath = dir + "/openEMS.log";
    ProgramRun run;
    run.command = {"openEMS", "model.xml", "--numThreads=" + std::to_string(std::max(1, o.threads))};
    // Without a far-field box no field is read: only the port's probes.
    if (!model.farField)
        run.command.push_back("--disable-dumps");
    run.workDir = dir;
    run.logPath = logPath;
    run.timeLimitSeconds = o.timeLimitSeconds;
    run.niceness = o.niceness;
    run.stop = o.stop;
    long long lastStep = -1;
    bool aborted = false;
    const double settleNs = 2 * PulseLengthNs(model.pulse);
    if (o.progress || o.endAtDecay) {
        run.watch = [&] {
            const long long step = LastTimestep(LogTail(logPath, 2000));
            if (step >= 0 && step != lastStep) {
                lastStep = step;
                if (o.progress)
                    o.progress(step, model.timesteps);
                if (o.endAtDecay && !aborted) {
                    const auto u = ReadProbeSoFar(dir, "port_ut1");
                    const auto i = ReadProbeSoFar(dir, "port_it1");
                    if (u && i && PortRungDown(*u, *i, settleNs))
                        aborted = static_cast<bool>(std::ofstream(dir + "/ABORT"));
                }
            }
        };
    }
    const auto start = std::chrono::steady_clock::now();
    const ProgramEnd end = RunProgram(run);
    FdtdResult result;
    RunFigures& fig = result.figures;
    fig.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fig.cells = CellCount(model);
    fig.timesteps = model.timesteps;
    fig.stepsRun = StepsRun(LogTail(logPath, 2000));
    CheckProgramEnd(end, "openEMS", "openems", logPath, o.timeLimitSeconds, KeptNote(o, dir));
    const Signal u = ReadProbeFile(dir, "port_ut1");
    const Signal i = ReadProbeFile(dir, "port_it1");
    // A port whose probes missed the mesh's lines records nothing, and
    // nothing has no ringing left: refused here, not taken for 0 ohm.
    const auto silent = [](const Signal& s) {
        return std::all_of(s.v.begin(), s.v.end(), [](double v) { return v == 0; });
    };
    if (silent(u) || silent(i))
        throw std::runtime_error("openEMS's port recorded no signal: its probes lie off the mesh's lines");
    fig.decay = std::max(TailToPeak(u), TailToPeak(i));
    if (!(fig.decay <= kDecayLimit)) {
        // openEMS may stop before the step count, at its energy criterion:
        // the count it ran is what tells which came first.
        const std::string steps = fig.stepsRun >= 0 && fig.stepsRun < model.timesteps
            ? std::to_string(fig.stepsRun) + " of at most " + std::to_string(model.timesteps)
            : std::to_string(model.timesteps);
        throw std::runtime_error("the port's signals had not died down when openEMS stopped after " + steps +
            " steps (what is left: " + kv::GeneralText(fig.decay, 2, PrintedSeparator()) + " of the peak, at most " +
            kv::GeneralText(kDecayLimit, 2, PrintedSeparator()) + " wanted)");
    }
    for (double f : mhz) {
        PortPoint p;
        p.mhz = f;
        p.z = Spectrum(u, f * 1e6) / Spectrum(i, f * 1e6);
        p.swr = Swr(p.z, model.port.ohm);
        result.points.push_back(p);
    }
    if (model.farField) {
        const double left = o.timeLimitSeconds - fig.seconds;
        result.farField = RunNf2ff(*model.farField, dir, u, i, std::max(left, 1.0), o);
    }
    return result;
}

std::complex<double> LineInput(double z0, double lengthMm, const LineEnds& ends, double loadOhm, double mhz)
{
    const double w = 2 * std::numbers::pi * mhz * 1e6;
    const std::complex<double> j(0, 1);
    const std::complex<double> lead = j * w * ends.seriesNh * 1e-9;
    const std::complex<double> face = j * w * ends.shuntPf * 1e-12;
    const std::complex<double> load = 1.0 / (1.0 / (loadOhm + lead) + face);
    const double t = std::tan(w * lengthMm / (kSpeedOfLight * 1e9));
    const std::complex<double> line = z0 * (load + j * z0 * t) / (z0 + j * load * t);
    return 1.0 / (1.0 / line + face) + lead;
}

namespace {

constexpr int kFitParameters = 4;
using Parameters = std::array<double, kFitParameters>;  // Z0, length, series nH, shunt pF

// The residuals of the fit: real and imaginary parts of the misfit of each
// point relative to the measured impedance.
std::vector<double> Residuals(const std::vector<PortPoint>& points, double loadOhm, const Parameters& p)
{
    std::vector<double> r;
    r.reserve(2 * points.size());
    for (const PortPoint& pt : points) {
        const std::complex<double> e = (pt.z - LineInput(p[0], p[1], {p[2], p[3]}, loadOhm, pt.mhz)) / std::abs(pt.z);
        r.push_back(e.real());
        r.push_back(e.imag());
    }
    return r;
}

double Cost(const std::vector<double>& r)
{
    double sum = 0;
    for (double v : r)
        sum += v * v;
    return sum;
}

// Solves a x = b in place (a is n x n, row major) by elimination with
// partial pivoting; false when a is singular.
bool Solve(std::array<double, kFitParameters * kFitParameters> a, Parameters& b)
{
    constexpr int n = kFitParameters;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int i = c + 1; i < n; ++i)
            if (std::fabs(a[i * n + c]) > std::fabs(a[pivot * n + c]))
                pivot = i;
        if (a[pivot * n + c] == 0)
            return false;
        for (int k = 0; k < n; ++k)
            std::swap(a[c * n + k], a[pivot * n + k]);
        std::swap(b[c], b[pivot]);
        for (int i = c + 1; i < n; ++i) {
            const double f = a[i * n + c] / a[c * n + c];
            for (int k = c; k < n; ++k)
                a[i * n + k] -= f * a[c * n + k];
            b[i] -= f * b[c];
        }
    }
    for (int c = n - 1; c >= 0; --c) {
        for (int k = c + 1; k < n; ++k)
            b[c] -= a[c * n + k] * b[k];
        b[c] /= a[c * n + c];
    }
    return true;
}

}  // namespace

namespace {

// Levenberg-Marquardt from `p`, the Jacobian by differences on each
// parameter's own scale; the cost where it settles. The ends are held at
// zero or above (each step projected back): a lead or an end face has no
// negative inductance or capacitance, and where the points cannot tell the
// ends from the length (3 or 4 cells across the gap) the fit otherwise
// settled at -1.9 nH and -0.7 pF with a 250 mm line 340 mm long.
double Settle(const std::vector<PortPoint>& points, double loadOhm, const Parameters& scale, Parameters& p)
{
    std::vector<double> r = Residuals(points, loadOhm, p);
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 500 && lambda < 1e12; ++iteration) {
        std::array<std::vector<double>, kFitParameters> jac;
        for (int k = 0; k < kFitParameters; ++k) {
            Parameters q = p;
            const double h = 1e-6 * scale[k];
            q[k] += h;
            const std::vector<double> rq = Residuals(points, loadOhm, q);
            jac[k].resize(r.size());
            for (std::size_t i = 0; i < r.size(); ++i)
                jac[k][i] = (rq[i] - r[i]) / h;
        }
        std::array<double, kFitParameters * kFitParameters> normal{};
        Parameters gradient{};
        for (int a = 0; a < kFitParameters; ++a) {
            for (int b = 0; b < kFitParameters; ++b)
                for (std::size_t i = 0; i < r.size(); ++i)
                    normal[a * kFitParameters + b] += jac[a][i] * jac[b][i];
            for (std::size_t i = 0; i < r.size(); ++i)
                gradient[a] -= jac[a][i] * r[i];
        }
        const double cost = Cost(r);
        bool improved = false;
        while (!improved && lambda < 1e12) {
            auto damped = normal;
            for (int a = 0; a < kFitParameters; ++a)
                damped[a * kFitParameters + a] *= 1 + lambda;
            Parameters step = gradient;
            if (!Solve(damped, step)) {
                lambda *= 10;
                continue;
            }
            Parameters q = p;
            for (int k = 0; k < kFitParameters; ++k)
                q[k] += step[k];
            q[2] = std::max(q[2], 0.0);
            q[3] = std::max(q[3], 0.0);
            std::vector<double> rq = Residuals(points, loadOhm, q);
            const double c = Cost(rq);
            if (c < cost) {
                improved = true;
                const bool settled = cost - c < 1e-14 * cost;
                lambda = settled ? 1e12 : std::max(lambda / 3, 1e-12);
                p = q;
                r = std::move(rq);
            } else {
                lambda *= 4;
            }
        }
    }
    return Cost(r);
}

}  // namespace

LineFit FitLine(const std::vector<PortPoint>& points, double loadOhm, double lengthMm)
{
    if (points.empty() || !(lengthMm > 0) || !(loadOhm > 0))
        throw std::invalid_argument("a line fit needs points, a length and a load");
    // Starts at a few electrical lengths about the tubes' own, each with the
    // best Z0 from 10 to 1000 ohm (log grid) and small ends; the fit that
    // settles lowest wins. One start alone can settle with negative ends and
    // a length that takes up what the ends should.
    Parameters best{};
    double bestCost = INFINITY;
    for (double share : {0.9, 1.0, 1.1, 1.2, 1.3}) {
        Parameters p{0, share * lengthMm, 1, 0.1};
        double start = INFINITY;
        for (int a = 0; a <= 400; ++a) {
            Parameters q = p;
            q[0] = 10 * std::pow(100.0, a / 400.0);
            const double c = Cost(Residuals(points, loadOhm, q));
            if (c < start) {
                start = c;
                p = q;
            }
        }
        const Parameters scale{p[0], lengthMm, 1, 0.1};
        const double cost = Settle(points, loadOhm, scale, p);
        if (cost < bestCost) {
            bestCost = cost;
            best = p;
        }
    }
    return {best[0], best[1], {best[2], best[3]}, std::sqrt(bestCost / static_cast<double>(points.size()))};
}

std::optional<Resonance> FirstResonance(const std::vector<PortPoint>& points)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        const PortPoint& p = points[i - 1];
        const PortPoint& q = points[i];
        if (p.z.imag() < 0 && q.z.imag() >= 0) {
            const double t = -p.z.imag() / (q.z.imag() - p.z.imag());
            return Resonance{p.mhz + t * (q.mhz - p.mhz), p.z.real() + t * (q.z.real() - p.z.real())};
        }
    }
    return std::nullopt;
}

}  // namespace kvnec::fdtd
