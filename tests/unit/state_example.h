// The state file after two faucet presses on a fresh Bitcoin Testnet balance,
// at 10:27:05 and 10:27:10 local time (UTC+01:00), byte for byte.
#pragma once

#include <string>

inline const std::string workedExampleIdentity = "tdtest_local_4f1c9a07e2b85d3160ab";

inline const std::string workedExampleFile =
    "{\n"
    "  \"identity\": \"tdtest_local_4f1c9a07e2b85d3160ab\",\n"
    "  \"balances\": {\n"
    "    \"Bitcoin Testnet\": 1.4500000000000002,\n"
    "    \"Ethereum Sepolia\": 8,\n"
    "    \"Solana Devnet\": 100\n"
    "  },\n"
    "  \"activity\": [\n"
    "    \"10:27:10  Local faucet added 0.1 tBTC\",\n"
    "    \"10:27:05  Local faucet added 0.1 tBTC\",\n"
    "    \"Sandbox created \xE2\x80\x94 no real funds or private keys are used.\",\n"
    "    \"Local test balances loaded.\"\n"
    "  ],\n"
    "  \"updated_at\": \"2025-03-14T09:27:10Z\"\n"
    "}";
