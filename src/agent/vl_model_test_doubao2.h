#pragma once

// The agent core: stop flag and initialisation, run loop, model query, step
// reply parsing and the action executor.
#include "agent/action_executor.h"
#include "agent/agent_core.h"
#include "agent/model_query.h"
#include "agent/reply_parser.h"
#include "agent/run_loop.h"
#include "agent/step_reply.h"
