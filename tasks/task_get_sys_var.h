/*
 * Declares the task of type 603 that copies an environment variable into a job variable. start and
 * the private read share the work, and interrupt only marks the task interrupted.
 */
#pragma once

#include "tasks/result_codes.h"
#include "tasks/task_common.h"

// Copies a process or system-wide environment variable into a job variable.
class TaskGetSysVar : public TaskCommon {
 public:
  static constexpr int kType = 603;
  // The code read returns when no lookup succeeds.
  static constexpr int kFailed = task_codes::kGetSysVarFailed;

  TaskGetSysVar(std::uint64_t id, ITask* parent);
  ~TaskGetSysVar() override;

  int getType() const override { return kType; }
  [[nodiscard]] int start(IVariablesExpander* expander, IVariablesGetter* getter, IVariablesSetter* setter,
                          IConditionHandler* handler, INotifications* notifications) override;
  void interrupt() override { markInterrupted(); }

 private:
  [[nodiscard]] int read(IVariablesExpander* expander, IVariablesSetter* setter, const TextLimitWatch& texts);
};
