#pragma once

#include <wx/debug.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

// Outcome of the last Calculation::Calculate (the values of Calculation::m_Status).
namespace NormalizationStatus
{
enum Value : int
{
    None = 0,
    ErrorInData = 1, // reserved, never produced
    Success = 2,
    Extrapolated = 3,
    NoConvergence = 4,
};
}

// One reading after the zero point, as the user recorded it.
struct ReadingPoint
{
    double force;      // mN
    double micrometer; // µm
};

// The five values of one point of a chamber; index 0 of GetCompleteReading is the zero point.
struct CompleteReading
{
    double micrometer = 0.0;
    double force = 0.0;
    double IC = 0.0;
    double T = 0.0;
    double P = 0.0;
};

// The normalization of one chamber: zero point, readings, the exponential tension fit and the
// micrometer position X1 that reaches the target pressure scaled by the normalization factor.
// Fields are public: the chamber page, the graph and the exports read them directly.
class Calculation
{
public:
    // Marks an unset zero point (X0, F0, IC0).
    static constexpr double Unset = -10000.0;
    // Damped fixed-point solve: at most this many iterations, converged below this distance (µm).
    static constexpr int MaxIterations = 10000;
    static constexpr double Tolerance = 0.1;
    static constexpr double Damping = 20.0;

    double m_PI = 3.14159265359;
    int m_Status = NormalizationStatus::None;
    std::vector<ReadingPoint> m_Readings;
    std::vector<double> m_Micrometer;
    std::vector<double> m_Force;
    std::vector<double> m_RWT;
    std::vector<double> m_IC;
    std::vector<double> m_ERTP;
    double m_TargetPressure = 0.0;
    double m_NormalizationFactor = 0.0;
    double m_X0 = Unset;
    double m_IC0 = 0.0;
    double m_F0 = Unset;
    double m_TensionDivisor = 0.0;
    double m_IC100 = 0.0;
    double m_IC1 = 0.0;
    double m_X1 = 0.0;
    double m_WireDiameter = 0.0;

    void SetInitialX0(double micrometer, double force)
    {
        wxASSERT(micrometer > -10000);
        m_X0 = micrometer;
        m_F0 = force;
        m_IC0 = (m_PI + 2.0) * m_WireDiameter;
    }

    int AddReading(double micrometer, double force)
    {
        m_Readings.push_back({force, micrometer});
        return static_cast<int>(m_Readings.size()) - 1;
    }

    // index is the grid row: 0 moves the zero point, i replaces reading i (m_Readings[i - 1]).
    void ChangeReading(int index, double micrometer, double force)
    {
        if (index < 0 || static_cast<size_t>(index) > m_Readings.size())
        {
            wxFAIL_COND_MSG(index >= 0 && index <= m_Readings.size(), "");
            return;
        }
        if (index == 0)
        {
            m_X0 = micrometer;
            m_F0 = force;
        }
        else
        {
            m_Readings[index - 1] = {force, micrometer};
        }
    }

    // index is 0-based into m_Readings (grid row - 1).
    bool DeleteReading(int index)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_Readings.size())
        {
            wxFAIL_COND_MSG(index >= 0 && index < m_Readings.size(), "");
            return false;
        }
        m_Readings.erase(m_Readings.begin() + index);
        return true;
    }

    // Valid indices are 0 .. N (N = m_IC.size()); any other gives the all-zero record. Readings
    // deleted since the last Calculate are not read: N then counts points that are gone.
    CompleteReading GetCompleteReading(int index) const
    {
        CompleteReading r;
        if (index < 0 || static_cast<size_t>(index) > m_IC.size() || static_cast<size_t>(index) > m_Readings.size())
        {
            wxFAIL_COND_MSG(index >= 0 && index <= m_IC.size() && index <= m_Readings.size(), "");
            return r;
        }
        if (index == 0)
        {
            r.micrometer = m_X0;
            r.force = m_F0;
            r.IC = m_IC0;
            r.T = (m_F0 - m_F0) / m_TensionDivisor;
            r.P = r.T / (((m_X0 - m_X0) + (m_X0 - m_X0) + m_IC0) / (m_PI * 2000.0));
            return r;
        }
        r = Derive(m_Readings[index - 1]);
        r.IC = m_IC[index - 1];
        r.T = m_RWT[index - 1];
        return r;
    }

    // Reading index (0-based into m_Readings) with IC, T and P derived from the current zero point
    // and settings exactly as Calculate derives a work entry. Defined for every reading held, also
    // those after the first one above the target, which have no work entry; for the others it
    // equals GetCompleteReading (index + 1) while nothing has changed since the last Calculate.
    CompleteReading GetDerivedReading(size_t index) const
    {
        if (index >= m_Readings.size())
        {
            wxFAIL_COND_MSG(index < m_Readings.size(), "");
            return CompleteReading();
        }
        return Derive(m_Readings[index]);
    }

    void Calculate()
    {
        m_IC0 = (m_PI + 2.0) * m_WireDiameter;
        m_Micrometer.clear();
        m_Force.clear();
        m_RWT.clear();
        m_IC.clear();
        m_ERTP.clear();
        m_IC100 = m_IC1 = m_X1 = 0.0;

        if (!HasValidInput())
        {
            m_Status = NormalizationStatus::None;
            return;
        }

        const size_t n = m_Readings.size();
        size_t k = n;
        bool passed = false;
        for (size_t i = 0; i < n; ++i)
        {
            const CompleteReading point = Derive(m_Readings[i]);
            m_Micrometer.push_back(point.micrometer);
            m_Force.push_back(point.force);
            m_RWT.push_back(point.T);
            m_IC.push_back(point.IC);
            m_ERTP.push_back(point.P);
            if (point.P > m_TargetPressure)
            {
                k = i;
                passed = true;
                break;
            }
        }

        if (k == 0)
        {
            m_Status = NormalizationStatus::None;
            return;
        }

        const Fit fit = FitExponential(m_IC.data(), m_RWT.data(), k);
        const double c = (m_PI * 2000.0) * fit.A;
        double x = m_IC[k - 1];
        for (int iteration = 0; iteration < MaxIterations; ++iteration)
        {
            const double y = std::exp(fit.b * x) * c / m_TargetPressure;
            const double next = x + (x - y) / Damping;
            if (std::fabs(y - next) < Tolerance)
            {
                m_IC100 = next;
                m_IC1 = m_IC100 * m_NormalizationFactor;
                m_X1 = (m_IC1 - m_IC0) * 0.5 + m_X0;
                m_Status = passed ? NormalizationStatus::Success : NormalizationStatus::Extrapolated;
                return;
            }
            x = next;
        }
        m_Status = NormalizationStatus::NoConvergence;
    }

    // Samples the fitted curve for drawing, from IC0 to 1.1 x max(last fitted IC, IC100),
    // in whole-µm steps of about a hundredth of that span.
    void ForEachCurvePoint(const std::function<void(double IC, double T)>& callback) const
    {
        if (m_IC.size() != m_RWT.size() && m_IC.size() != m_ERTP.size())
            return;

        std::vector<double> ic;
        std::vector<double> t;
        for (size_t j = 0; j < m_IC.size(); ++j)
        {
            if (m_ERTP[j] < m_TargetPressure)
            {
                ic.push_back(m_IC[j]);
                t.push_back(m_RWT[j]);
            }
        }
        if (ic.empty())
            return;

        const Fit fit = FitExponential(ic.data(), t.data(), ic.size());
        const double last = ic.back();
        const double end = (m_IC100 < last ? last : m_IC100) * 1.1;
        const double step = std::round((end - m_IC0) / 100.0);
        if (!(step > 0 && end >= m_IC0))
            return;
        for (double x = m_IC0; end >= x; x += step)
        {
            callback(x, std::exp(fit.b * x) * fit.A);
            if (x + step == x)
                break; // the step vanishes against huge circumferences: stop rather than spin
        }
    }

    void SetSettings(double targetPressure, double normalizationFactor, double tissueLength, double wireDiameter)
    {
        m_TargetPressure = targetPressure;
        m_NormalizationFactor = normalizationFactor;
        m_TensionDivisor = tissueLength + tissueLength;
        m_WireDiameter = wireDiameter;
        m_IC0 = (m_PI + 2.0) * m_WireDiameter;
        m_Status = NormalizationStatus::None;
    }

    // Back to the empty state; target pressure, factor and the last results stay.
    void Reset()
    {
        m_Status = NormalizationStatus::None;
        m_Readings.clear();
        m_Micrometer.clear();
        m_Force.clear();
        m_RWT.clear();
        m_IC.clear();
        m_ERTP.clear();
        m_X0 = m_IC0 = m_F0 = Unset;
        m_TensionDivisor = 0.0;
        m_WireDiameter = 0.0;
    }

    // A zero point counts as present when X0, F0 and IC0 are all set.
    bool HasZeroPoint() const { return m_X0 > Unset && m_F0 > Unset && m_IC0 > Unset; }

private:
    struct Fit
    {
        double b;
        double A;
    };

    // IC, T and P of one reading against the current zero point, divisor and IC0. The one place
    // these are computed: the work entries, the grid and the data file must agree to the bit.
    CompleteReading Derive(const ReadingPoint& reading) const
    {
        CompleteReading r;
        r.micrometer = reading.micrometer;
        r.force = reading.force;
        r.T = (reading.force - m_F0) / m_TensionDivisor;
        r.IC = (reading.micrometer - m_X0) + (reading.micrometer - m_X0) + m_IC0;
        r.P = r.T / (r.IC / (m_PI * 2000.0));
        return r;
    }

    bool HasValidInput() const
    {
        if (m_Readings.empty() || m_X0 == Unset || m_IC0 == Unset || m_F0 == Unset)
            return false;
        for (const ReadingPoint& reading : m_Readings)
        {
            if (reading.force <= Unset)
                return false;
        }
        return true;
    }

    // Least-squares fit of ln T on IC over the first count entries: T = A exp(b IC).
    // Deliberately unguarded: one entry or a non-positive tension gives NaN, which the
    // solve turns into NoConvergence.
    static Fit FitExponential(const double* ic, const double* t, size_t count)
    {
        const double m = static_cast<double>(count);
        double sIC = 0.0, sLnT = 0.0, sICIC = 0.0, sIClnT = 0.0;
        for (size_t j = 0; j < count; ++j)
        {
            const double lnT = std::log(t[j]);
            sIC += ic[j];
            sLnT += lnT;
            sICIC += ic[j] * ic[j];
            sIClnT += ic[j] * lnT;
        }
        const double b = (sIClnT - sLnT * sIC * (1 / m)) / (sICIC - sIC * sIC * (1 / m));
        const double a = sLnT / m - sIC * b / m;
        return {b, std::exp(a)};
    }
};
