#pragma once

// The agent core: stop flag and initialisation, run loop, model query, step
// reply parsing and the action executor.
#include "agent/action_executor.h"
#include "agent/agent_core.h"
#include "agent/run_loop.h"
#include "model/model_query.h"
#include "model/reply_parser.h"
#include "model/step_reply.h"
