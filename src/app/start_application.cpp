// The process itself (see start_application.hpp).
#include "app/start_application.hpp"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <optional>

#include "app/fatal_report.hpp"

namespace velno::app {

namespace {

struct ContextJob {
  const ContextBuilder* build;
  std::optional<context::ApplicationContext> context;
  std::string error;
};

void* build_context_thread(void* argument) {
  auto* job = static_cast<ContextJob*>(argument);
  // An exception leaving a thread's start routine ends the process without a word: a builder
  // that throws is reported like one that answers its failure.
  try {
    auto built = (*job->build)();
    if (built) {
      job->context.emplace(std::move(*built));
    } else {
      job->error = std::move(built.error());
    }
  } catch (const std::exception& error) {
    job->error = error.what();
  } catch (...) {
    job->error = "unexpected fault while building the context";
  }
  return nullptr;
}

// The context holds the embedded page and its tables; building it on a thread with a known,
// generous stack keeps start-up independent of the main thread's stack limit.
std::expected<context::ApplicationContext, std::string> build_on_context_thread(const ContextBuilder& build) {
  ContextJob job{&build, std::nullopt, {}};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return std::unexpected(std::string("thread attributes unavailable"));
  pthread_t thread;
  int error = pthread_attr_setstacksize(&attributes, kContextThreadStack);
  if (error == 0) error = pthread_create(&thread, &attributes, build_context_thread, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::unexpected("the context thread could not be started (" + std::to_string(error) + ")");
  pthread_join(thread, nullptr);
  if (!job.context) return std::unexpected(job.error.empty() ? std::string("no context was built") : job.error);
  return std::move(*job.context);
}

}  // namespace

int start_application(DesktopShell& shell, const ContextBuilder& build_context) {
  auto context = build_on_context_thread(build_context);
  if (!context) {
    std::fprintf(stderr, "VELNO Vezivud: o contexto do aplicativo não pôde ser construído: %s\n",
                 context.error().c_str());
    return kExitContextFailed;
  }
  auto built = shell.build(*context);
  if (!built) {
    const std::string report = compose_fatal_report(built.error());
    std::fprintf(stderr, "%s\n", report.c_str());
    shell.show_startup_failure(report);
    return kExitShellFailed;
  }
  if (*built == ShellBuild::handed_over) return kExitNormal;
  return shell.run();
}

}  // namespace velno::app
