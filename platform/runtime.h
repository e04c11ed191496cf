// Runtime basics every layer uses: the root object, shared references,
// typed downcasts, errors carried as exceptions with their text, and the
// small number/text helpers the game is written against.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// Root of every game and platform object. Objects are shared by reference
// (std::shared_ptr) and freed when the last reference goes.
class Object {
 public:
  virtual ~Object() = default;
  // Text of the object; for an error, its message.
  virtual std::string ToString() const { return "Object"; }
};

using ObjectRef = std::shared_ptr<Object>;

// Downcast that yields null for an object of another class (or for null).
template <class T, class U>
std::shared_ptr<T> CastObject(const std::shared_ptr<U>& obj) {
  return std::dynamic_pointer_cast<T>(obj);
}

// Text of the error raised when a missing stream (or other absent object)
// is used as if it were there.
inline constexpr const char* kMemoryExceptionText = "Unhandled Memory Exception Error";

// An error raised by game or platform code; what() and ToString() carry the text.
class TRuntimeError : public std::runtime_error {
 public:
  explicit TRuntimeError(const std::string& text) : std::runtime_error(text) {}
  std::string ToString() const { return what(); }
};

// Raises an error with the given text (throws TRuntimeError).
[[noreturn]] void RaiseError(const std::string& text);

// Plain decimal text of a number ("-12", "0", "1000").
std::string IntToText(int64_t value);
inline std::string ConcatText(const std::string& a, const std::string& b) { return a + b; }
// 0 when equal (same length, same codes), <0 / >0 otherwise.
inline int CompareText(const std::string& a, const std::string& b) { return a.compare(b); }
// Number of characters of a text.
inline int TextLength(const std::string& text) { return static_cast<int>(text.size()); }

// Truncation toward zero to int32. Values outside the int32 range (and NaN)
// saturate instead of being undefined.
int32_t TruncateToInt(double value);

// int32 arithmetic that wraps as a 32-bit count instead of overflowing
// (undefined in C++): the clock wraps, and sums of any set-up wrap with it.
inline int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrappingDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrappingProduct(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Ends the program: runs the platform's exit steps (audio shut down, display
// closed) and ends the process with the given exit code. Never returns.
[[noreturn]] void EndProgram(int exitCode = 0);

// Thrown by EndProgram when an exit handler is installed that asks for it
// (the test backend does, so a test can watch the game end). Deliberately not
// a std::exception, so game code's catch-alls do not swallow it.
struct TProgramExit {
  int exitCode;
};

// Exit steps run by EndProgram before the process ends, most recent first.
void AddExitStep(void (*step)());
// Test hook: when set, EndProgram runs the exit steps and then throws
// TProgramExit instead of ending the process.
void SetEndProgramThrows(bool throws);
