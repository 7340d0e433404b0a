// Placeholder until the first window module lands.
namespace vellumark {}
