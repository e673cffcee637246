// Keeps the command-processor library non-empty until its sources land.
namespace velk {
int appPlaceholder() { return 0; }
}  // namespace velk
