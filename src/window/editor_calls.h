#pragma once

#include <Qsci/qsciscintillabase.h>

#include <bit>
#include <cstdint>

namespace morvelin {

// Sends messages to the editor through its direct function, with arguments
// and results as wide as a pointer. QsciScintillaBase::SendScintilla narrows
// them to long, which is 32 bits on Windows: too narrow for the document
// pointers the editor hands out.
class EditorCalls {
 public:
  explicit EditorCalls(const QsciScintillaBase& editor)
      : function_(reinterpret_cast<Function>(
            editor.SendScintillaPtrResult(QsciScintillaBase::SCI_GETDIRECTFUNCTION))),
        editor_(reinterpret_cast<std::intptr_t>(
            editor.SendScintillaPtrResult(QsciScintillaBase::SCI_GETDIRECTPOINTER))) {}

  std::intptr_t operator()(unsigned int message, std::uintptr_t w = 0, std::intptr_t l = 0) const {
    return function_(editor_, message, w, l);
  }
  template <typename T>
  T* Pointer(unsigned int message, std::uintptr_t w = 0, std::intptr_t l = 0) const {
    return std::bit_cast<T*>((*this)(message, w, l));
  }

 private:
  using Function = std::intptr_t (*)(std::intptr_t, unsigned int, std::uintptr_t, std::intptr_t);
  Function function_;
  std::intptr_t editor_;
};

}  // namespace morvelin
