// Placeholder so the application library has a source until the main window arrives.
namespace vellumark {}
