// A fit that can be run alongside others: its body asks for each evaluation of the risk-set
// sums and is suspended until it is made, so the evaluations that several fits ask for at
// the same time can be made in one pass over the cases. Each fit's own arithmetic is the same
// however it is run.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <span>
#include <utility>

#include "coxreg/fit/fit.h"

namespace cox {

// The fit's handle: resumed until done, it leaves each evaluation it waits for in pending().
class FitTask {
 public:
  struct promise_type {
    const SumsRequest* pending = nullptr;
    std::exception_ptr error;
    FitTask get_return_object() {
      return FitTask(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  FitTask(FitTask&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  FitTask& operator=(FitTask&&) = delete;
  ~FitTask() {
    if (h_) h_.destroy();
  }
  bool done() const { return h_.done(); }
  const SumsRequest* pending() const { return h_.promise().pending; }
  // Runs the fit on to its next evaluation or its end.
  void resume() {
    h_.promise().pending = nullptr;
    h_.resume();
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  explicit FitTask(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
};

// What a fit awaits: one evaluation, answered at once from the sums at zero coefficients
// when they serve.
struct Evaluation {
  SumsRequest request;
  host::WorkArea* wa;
  bool await_ready() { return CxSumsAtZero(request, *wa); }
  void await_suspend(std::coroutine_handle<FitTask::promise_type> h) {
    h.promise().pending = &request;
  }
  void await_resume() const {}
};

// CxNewtonRaphson as a task.
FitTask CxNewtonRaphsonTask(int32_t mcols, int32_t* collist, int32_t ncovar, double* beta,
                            int32_t& fitstat, int32_t& niter, double& loglik, double* infotri,
                            int32_t accset, double* score, double* momdiag, double* step,
                            double* history, double& score0, int32_t xcolin, host::WorkArea& wa,
                            bool likelihoodOnly);

// Runs the fits to their ends, every round's evaluations made in one pass.
void CxRunFits(std::span<FitTask> fits, host::WorkArea& wa);

}  // namespace cox
