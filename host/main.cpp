// Storvane desktop host: builds its context on a thread with a large stack, takes the
// configuration folder for this copy alone, applies an unattended installation's PINs, then runs
// the window until it closes.
#include <glib.h>
#include <gtk/gtk.h>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app_dirs.h"
#include "context.h"
#include "install_config.h"
#include "ports/ports.h"
#include "resources.h"
#include "single_instance.h"
#include "window.h"

namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

struct ContextJob {
    std::unique_ptr<sv::host::AppContext> context;
    std::string panic;
};

void* buildContext(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context = sv::host::buildAppContext(sv::host::applicationResources(),
                                                 sv::host::AppDirs::fromProcessEnvironment());
    } catch (const std::exception& e) {
        job->panic = e.what();
    } catch (...) {
        job->panic = "unknown error";
    }
    return nullptr;
}

void applyInstallation(const sv::host::AppContext& context) {
    const char* pins = std::getenv("STORVANE_INITIAL_PINS");
    if (!pins) return;
    auto crypto = sv::defaultPorts().crypto;
    const auto result = sv::host::applyInitialPins(std::string(pins), context.dirs.config, *crypto);
    using sv::host::InstallOutcome;
    if (result.outcome == InstallOutcome::Refused)
        std::cerr << "[install] STORVANE_INITIAL_PINS not applied: " << result.message << "\n";
    else if (result.outcome == InstallOutcome::Written)
        std::cerr << "[install] Initial PINs saved to " << sv::host::kInstallFileName << "\n";
}

// A damaged database file goes aside before the page asks for it, so the next store opens.
void checkDatabaseFile(const sv::host::AppContext& context) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    if (const auto aside = context.database->checkAtStart(stamp))
        std::cerr << "[DB] storvane.sqlite failed its check; kept as " << aside->filename().string()
                  << "\n";
}

// Another copy holds the folder: its window comes to the front and this one leaves quietly. When
// it cannot be reached, the person is told, in a dialog when there is a display.
// The folder's lock is held: the running copy is asked to come to the front. A copy that is
// closing holds the lock a moment longer without answering, so the lock is tried again for a
// while before this launch gives up. Null with `status` set when this launch is to leave.
std::unique_ptr<sv::host::InstanceLock> waitForFolder(const sv::host::AppContext& context,
                                                      int& status) {
    if (sv::host::showRunningCopy(context.dirs.config, std::chrono::seconds(5))) {
        std::cerr << "[host] Storvane already runs on " << context.dirs.config.string()
                  << "; its window was brought to the front\n";
        status = 0;
        return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (auto lock = sv::host::InstanceLock::acquire(context.dirs.config)) return lock;
    }
    status = 1;
    return nullptr;
}

int sayAlreadyRunning(int& argc, char**& argv) {
    const std::string text(sv::host::kAlreadyRunning);
    std::cerr << text << "\n";
    // Under automation nobody is there to press OK; the driver reads the status instead.
    if (std::getenv("STORVANE_AUTOMATION") == nullptr && gtk_init_check(&argc, &argv)) {
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                                   GTK_BUTTONS_OK, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), "Storvane");
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    ContextJob job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, kContextStackSize);
    pthread_t thread{};
    if (error == 0) error = pthread_create(&thread, &attributes, buildContext, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(error) << "\n";
        return 101;
    }
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::cerr << "building the generated application context panicked: " << job.panic << "\n";
        return 101;
    }

    // Before anything in the folder is read or written: one copy per folder.
    std::unique_ptr<sv::host::InstanceLock> instance;
    try {
        instance = sv::host::InstanceLock::acquire(job.context->dirs.config);
    } catch (const std::exception& e) {
        std::cerr << "running the application failed: " << e.what() << "\n";
        return 101;
    }
    if (!instance) {
        int status = 0;
        try {
            instance = waitForFolder(*job.context, status);
        } catch (const std::exception& e) {
            std::cerr << "running the application failed: " << e.what() << "\n";
            return 101;
        }
        if (!instance) return status == 0 ? 0 : sayAlreadyRunning(argc, argv);
    }
    if (instance->listener() < 0)
        std::cerr << "[host] Other copies cannot reach this one; they will say it is running\n";

    applyInstallation(*job.context);
    // The check reads the whole file (a third of a second at a busy shop's size); the window,
    // its page and the core load meanwhile, and only the database requests wait for it.
    sv::host::AppContext& context = *job.context;
    context.databaseChecked = false;
    std::thread check([&context] {
        checkDatabaseFile(context);
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto* c = static_cast<sv::host::AppContext*>(data);
                c->databaseChecked = true;
                for (auto& serve : std::exchange(c->afterDatabaseCheck, {})) serve();
                return G_SOURCE_REMOVE;
            },
            &context);
    });
    const int status = sv::host::runApplication(context, argc, argv, instance.get());
    check.join();
    return status;
}
