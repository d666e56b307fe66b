#include <gtest/gtest.h>

#include <corvane/webrpc/jsonrpc/JsonRpcMessages.h>
