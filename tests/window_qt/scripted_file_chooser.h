#pragma once

#include <QComboBox>
#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "window_qt/file_chooser.h"

namespace morvelin::window_qt {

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
    QString filter;  // as the dialog shows it
    QStringList preset_files;
    QStringList shown_filters;  // the entries of the dialog's list of filters
  };

  bool Execute(QFileDialog& dialog) override {
    QStringList shown_filters;
    if (const auto* list = dialog.findChild<const QComboBox*>(QStringLiteral("fileTypeCombo"))) {
      for (int i = 0; i < list->count(); ++i) shown_filters.append(list->itemText(i));
    }
    openings.push_back({dialog.windowTitle(), dialog.nameFilters(), dialog.selectedNameFilter(),
                        dialog.selectedFiles(), shown_filters});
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

}  // namespace morvelin::window_qt
