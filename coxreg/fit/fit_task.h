// A fit that can be run alongside others: its body asks for each evaluation of the risk-set
// sums and is suspended until it is made, so the evaluations that several fits ask for at
// the same time can be made in one pass over the cases. Each fit's own arithmetic is the same
// however it is run.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <utility>
#include <vector>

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
  FitTask(FitTask&& o) noexcept : h_(std::exchange(o.h_, {})), started_(o.started_) {}
  FitTask& operator=(FitTask&&) = delete;
  ~FitTask() {
    if (h_) h_.destroy();
  }
  bool done() const { return h_.done(); }
  bool started() const { return started_; }
  const SumsRequest* pending() const { return h_.promise().pending; }
  // Runs the fit on to its next evaluation or its end.
  void resume() {
    started_ = true;
    h_.promise().pending = nullptr;
    h_.resume();
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  explicit FitTask(std::coroutine_handle<promise_type> h) : h_(h) {}
  std::coroutine_handle<promise_type> h_;
  bool started_ = false;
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

// Runs the fits, and those beside them, to their ends, every round's evaluations made in one
// pass. A fit already started goes on from where it stands.
void CxRunFits(std::span<FitTask> fits, host::WorkArea& wa, std::span<FitTask> beside = {});

// The refits of a model without each of some of its terms (CxRefitRemovalStatistic's), as
// tasks with arrays and sets of their own.
class RemovalRefits {
 public:
  // Sets the refits up (sets at pool level setLevel), giving back those of the last start;
  // false when there is no room for them, or when keeping them all at once would take more
  // than a fixed budget (the terms are then refitted one at a time).
  bool start(const int32_t* trm, std::span<const int32_t> terms, int32_t accset,
             int32_t setLevel, host::WorkArea& wa);
  // Gives the refits and their sets back.
  void release();
  std::span<FitTask> tasks() { return tasks_; }
  // Once run: the likelihood-ratio statistic of each of the terms started with, against the
  // model's log likelihood llcur, and its significance.
  void statistics(const int32_t* trm, std::span<const int32_t> terms, double llcur,
                  std::span<double> chisq, std::span<double> sig) const;

 private:
  struct Refit {
    std::vector<double> beta, score, momdiag, step, history, infotri;
    std::vector<int32_t> collist;
    int32_t accepted = 0, pivots = 0, fitstat = 0, niter = 0;
    double loglik = 0.0, score0 = 0.0;
  };
  std::vector<Refit> refits_;
  std::vector<FitTask> tasks_;
};

// CxFitModel with other fits run beside its own: once the model's screen has fixed its
// accepted columns (accset), beside() gives them, and their evaluations share the passes of
// the model's fit.
void CxFitModelBeside(int32_t* trm, double* stats, int32_t modterms, int32_t accset,
                      double* beta, double* score, double* infotri, double& loglik,
                      double* momdiag, double& score0, int32_t* collist, double* step,
                      double* history, double* tmpvec, double* tmptri, int32_t xcolin,
                      host::WorkArea& wa, const std::function<std::span<FitTask>()>& beside);

}  // namespace cox
