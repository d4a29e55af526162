#pragma once

#include <QFileDialog>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "file_chooser.h"

namespace morvelin {

// Answers the open dialog without showing it: each Execute takes the next
// scripted answer (a path, chosen with a filter, or a cancel) and records how
// the dialog was preset when it opened.
class ScriptedFileChooser final : public FileChooser {
 public:
  struct Answer {
    std::optional<QString> path;  // nothing: the user cancels
    QString filter;               // empty: the filter as preset
  };
  struct Opening {
    QString title;
    QStringList filters;
    QString filter;
    QStringList preset_files;
  };

  bool Execute(QFileDialog& dialog) override {
    openings.push_back({dialog.windowTitle(), dialog.nameFilters(), dialog.selectedNameFilter(),
                        dialog.selectedFiles()});
    if (answers.empty()) return false;
    const Answer answer = answers.front();
    answers.pop_front();
    if (!answer.path) {
      // A user who changes the filter and then cancels.
      dialog.selectNameFilter(dialog.nameFilters().last());
      return false;
    }
    if (!answer.filter.isEmpty()) dialog.selectNameFilter(answer.filter);
    dialog.selectFile(*answer.path);
    if (after_choice) after_choice();
    return true;
  }

  std::deque<Answer> answers;
  // Runs once a file is chosen, before the window reads the dialog's answer.
  std::function<void()> after_choice;
  std::vector<Opening> openings;
};

}  // namespace morvelin
