#include "ui/health/HealthWindow.h"

#include "core/Tasks.h"
#include "core/Texts.h"
#include "health/HealthCheck.h"
#include "ui/health/HealthView.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace {
// Room left for the window manager's title bar and frame when the window is as high as the
// screen allows (their real size is known only once the window is shown).
constexpr int frameAllowance = 48;
} // namespace

HealthWindow::HealthWindow(QObject* parent) : QObject(parent) {}

HealthWindow::~HealthWindow() {
    delete window_;
}

void HealthWindow::show(HealthCheck& health, const Updates& updates, QScreen* screen) {
    updates_ = updates;
    if (!window_)
        create(health, screen);
    view_->setUpdates(updates_.version, updates_.canCheck);
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
    // A quick check running (the panel's) would drop the deep check asked for now: it follows
    // that one instead.
    if (health.checking()) {
        deepAfter_ = !health.checkingDeep();
        return;
    }
    Tasks::detach(health.check(true), "deep health check");
}

void HealthWindow::create(HealthCheck& health, QScreen* screen) {
    window_ = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    window_->setWindowTitle(L(QStringLiteral("Systemzustand")));
    window_->setObjectName(QStringLiteral("health"));
    auto* column = new QVBoxLayout(window_);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(window_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus); // Tab goes straight to the form's controls
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    view_ = new HealthView;
    scroll_->setWidget(view_);
    column->addWidget(scroll_);
    applyScheme();

    view_->setReport(health.report());
    view_->setChecking(health.checking());
    QPointer<HealthCheck> checker(&health);
    connect(&health, &HealthCheck::reportChanged, view_, [this, checker] {
        if (checker)
            view_->setReport(checker->report());
    });
    connect(&health, &HealthCheck::checkingChanged, view_, [this, checker] {
        if (!checker)
            return;
        view_->setChecking(checker->checking());
        if (checker->checking())
            return;
        if (std::exchange(deepAfter_, false))
            Tasks::detach(checker->check(true), "deep health check after another");
    });
    connect(view_, &HealthView::checkRequested, this, [checker] {
        if (!checker || checker->checking())
            return;
        Tasks::detach(checker->check(true), "deep health check");
    });
    connect(view_, &HealthView::forgetRequested, this, [checker](const QString& id) {
        if (checker)
            checker->forget(id);
    });
    connect(view_, &HealthView::reportRequested, this, [checker] {
        if (checker && checker->onReport)
            checker->onReport();
    });
    connect(view_, &HealthView::updateCheckRequested, this, [this] {
        if (updates_.canCheck && updates_.check)
            updates_.check();
    });
    view_->installEventFilter(this);
    qApp->installEventFilter(this);

    QScreen* where = screen ? screen : QGuiApplication::primaryScreen();
    // Measured against the screen it opens on, not the primary one.
    if (where)
        window_->setScreen(where);
    fit();
    if (where) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

void HealthWindow::setScheme(std::optional<Scheme> scheme) {
    scheme_ = scheme;
    if (window_)
        applyScheme();
}

void HealthWindow::applyScheme() {
    const Scheme scheme = scheme_.value_or(Ink::schemeOf(QApplication::palette()));
    window_->setPalette(Ink::palette(scheme));
}

bool HealthWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::LayoutRequest && !fitting_) {
        // After the view's own layout has taken the request.
        QMetaObject::invokeMethod(this, &HealthWindow::fit, Qt::QueuedConnection);
    } else if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && window_ && !scheme_) {
        applyScheme();
    }
    return QObject::eventFilter(watched, event);
}

void HealthWindow::fit() {
    if (!window_ || fitting_)
        return;
    fitting_ = true;
    view_->layout()->activate();
    const int content = view_->hasHeightForWidth() ? view_->heightForWidth(HealthView::viewWidth)
                                                   : view_->sizeHint().height();
    const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - frameAllowance : content;
    const bool scrolls = content > room;
    const int width =
        HealthView::viewWidth + (scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0);
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    window_->setFixedSize(width, scrolls ? room : content);
    keepOnScreen();
    fitting_ = false;
}

// A window that grew keeps its top left where it was, so its last rows could end below the
// screen: it moves up just as far as it must to show them.
void HealthWindow::keepOnScreen() {
    const QScreen* screen = window_->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect was = window_->frameGeometry();
    QRect frame = was;
    if (frame.bottom() > room.bottom())
        frame.moveBottom(room.bottom());
    if (frame.top() < room.top())
        frame.moveTop(room.top());
    if (frame.topLeft() != was.topLeft())
        window_->move(frame.topLeft());
}
