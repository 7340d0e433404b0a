// Placeholder until the first check module lands.
namespace vellumark {}
