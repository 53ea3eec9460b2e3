-- Score submissions for wrk: every request a fresh idempotency key, the players taken
-- in turn from the token file named by BOARD_TOKENS. Prints one RESULT line at the end:
-- requests, non-2xx answers, socket errors, requests/s, p50 ms, p99 ms.
local threads = {}
local next_id = 0

function setup(thread)
  thread:set("id", next_id)
  next_id = next_id + 1
  table.insert(threads, thread)
end

function init(args)
  tokens = {}
  for line in io.lines(os.getenv("BOARD_TOKENS")) do tokens[#tokens + 1] = line end
  run = os.getenv("BOARD_RUN") or "run"
  version = os.getenv("BOARD_VERSION") or "0.1.0"
  replay = string.rep("QUJD", 256) -- a 1 KiB replay
  counter = 0
  bad = 0
end

function request()
  counter = counter + 1
  local token = tokens[(counter + id) % #tokens + 1]
  local body = '{"score":' .. counter .. ',"version":"' .. version .. '","key":"' .. run .. '-' .. id .. '-' ..
               counter .. '","replay":"' .. replay .. '"}'
  return wrk.format("POST", "/v1/boards/bench/scores",
                    {["Content-Type"] = "application/json", ["Authorization"] = "Bearer " .. token}, body)
end

function response(status, headers, body)
  if status ~= 202 and status ~= 200 then bad = bad + 1 end
end

function done(summary, latency, requests)
  local bad_total = 0
  for _, t in ipairs(threads) do bad_total = bad_total + t:get("bad") end
  local e = summary.errors
  io.write(string.format("RESULT %d %d %d %.0f %.2f %.2f\n", summary.requests, bad_total,
                         e.connect + e.read + e.write + e.timeout,
                         summary.requests / (summary.duration / 1e6),
                         latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end
