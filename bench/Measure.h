#pragma once

// What every benchmark of the program needs: a clock, medians, and a main
// window that is not there (the data module's view, answering quietly).

#include "data/InstallationView.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Messages go to stderr, so a benchmark that meets a refusal says so.
class QuietView : public InstallationView {
public:
    bool sentChecked() const override { return sent_; }
    void showSent(bool sent) override { sent_ = sent; }
    void focusExpediente() override {}
    void showDetailWindow(const QString &) override {}
    void showMessage(const QString &text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    void showError(const QString &text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }

private:
    bool sent_ = false;
};

} // namespace bench
