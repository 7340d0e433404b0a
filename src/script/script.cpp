// Placeholder until the first script module lands.
namespace vellumark {}
