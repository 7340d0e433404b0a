// fake_speech_server SOCKET LOGFILE: records what a program speaks, one line per record, until
// it is stopped (SIGTERM or SIGINT).
#include <csignal>
#include <cstdio>

#include "support/fake_speech_server.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fake_speech_server SOCKET LOGFILE\n");
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server's thread inherits the mask
  vellumark::testing::FakeSpeechServer server(argv[1], argv[2]);
  int received = 0;
  sigwait(&stop, &received);
  return 0;
}
