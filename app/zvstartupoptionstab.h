#pragma once
// The "&Startup" page of the options dialog in this program: the framework's page with its
// project and splash choices hidden, and the run options of the main window in their place:
// autosave after a simulation, how often the plot items refresh (milliseconds or steps), the
// solver's thread count and the history sampling interval.  The page edits copies; apply hands
// them back to its owner (the window, which stores them in settings group "startup" when it
// closes and sizes the solver's worker pool at once).

#include "framework/src/kavorostartupoptionstab.h"

#include <functional>

class ZvStartupOptionsTab : public didodave::KavoroStartupOptionsTab {
    Q_OBJECT
public:
    // The window's run options that the page shows and hands back.
    struct RunOptions {
        bool loadPlotItems = true;
        bool autoSave = false;
        int interval = 2000;
        int intervalType = 0;
        int noThreads = 12;
        int histSamplingInterval = 500;
    };
    // window (borrowed, may be null) is the framework window of the base page; the page shows
    // current and hands its edited copy to applyTo on apply.  Without applyTo the page is the
    // framework's, unchanged.
    // The ranges of the page's fields, to which the stored values are held as well.
    static constexpr int kMaxThreads = 132;
    static constexpr int kMaxHistSamplingInterval = 4096;
    ZvStartupOptionsTab(didodave::KavoroMainWindow* window, const RunOptions& current,
                        std::function<void(const RunOptions&)> applyTo, QWidget* parent = nullptr);

    void apply() override;

    bool autoSave() const { return autoSave_; }
    int noThreads() const { return noThreads_; }
    int histSamplingInterval() const { return histSamplingInterval_; }
    bool loadPlotItems() const { return loadPlotItems_; }

public slots:
    void setLoadPlotItems(bool on) { loadPlotItems_ = on; }
    void setAutosave(bool on) { autoSave_ = on; }
    void setInterval(int value) { interval_ = value; }
    int getInterval() const { return interval_; }
    // 0 the interval is in milliseconds, 1 in steps.
    void setIntervalType(int type) { intervalType_ = type; }
    int getIntervalType() const { return intervalType_; }
    void setNoThreads(int count) { noThreads_ = count; }
    void setHistSamplingInterval(int cycles) { histSamplingInterval_ = cycles; }

private:
    std::function<void(const RunOptions&)> applyTo_;
    bool loadPlotItems_ = true;
    bool autoSave_ = false;
    int interval_ = 2000;
    int intervalType_ = 0;
    int noThreads_ = 12;
    int histSamplingInterval_ = 500;
};
