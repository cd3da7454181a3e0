#pragma once
// A designer window with stand-in property panels and its questions answered
// by the test, and a fixture whose settings live in a scratch folder.

#include "objectmodel/ssApplication.h"
#include "tarnwick/sdDesigner.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace tarnwick_test {

using tarnwick::PanelKind;

// A stand-in property panel: one live instance per kind, whose process-wide
// reference it clears when it goes, as the real panels do.
class StandInPanel : public QWidget {
public:
    StandInPanel(PanelKind kind, QWidget *owner) : QWidget(owner), kind_(kind) { instance(kind) = this; }
    ~StandInPanel() override { instance(kind_) = nullptr; }
    static StandInPanel *&instance(PanelKind kind)
    {
        static StandInPanel *references[3] = {};
        return references[int(kind)];
    }

private:
    PanelKind kind_;
};

class TestWindow : public tarnwick::TfrmTarnwick {
public:
    using TfrmTarnwick::TfrmTarnwick;

    QStringList questions;
    bool answer = true;
    std::vector<PanelKind> refreshed;   // panel refreshes, in order
    int created[3] = {};

    QWidget *Panel(PanelKind kind) const override { return StandInPanel::instance(kind); }
    QWidget *CreatePanel(PanelKind kind) override
    {
        ++created[int(kind)];
        return new StandInPanel(kind, this);
    }
    void UpdatePanel(PanelKind kind) override { refreshed.push_back(kind); }

protected:
    bool AskQuestion(const QString &text) override
    {
        questions << text;
        return answer;
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        ss::ErrorBoxHandler() = [this](QWidget *, const QString &text) { errors << text; };
    }
    void TearDown() override { ss::ErrorBoxHandler() = nullptr; }

    // A created window, shown when asked.
    static std::unique_ptr<TestWindow> makeWindow(bool show = true)
    {
        auto window = tarnwick::TfrmTarnwick::Create<TestWindow>();
        if (show) {
            window->show();
            QCoreApplication::processEvents();
        }
        return window;
    }
    QSettings settings() const { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Brivane"); }

    QTemporaryDir dir;
    QStringList errors;
};

} // namespace tarnwick_test
