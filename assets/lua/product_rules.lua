-- VYN Core: regras das ofertas das lojas.
-- O programa calcula os fatos da busca e do titulo da oferta e le a resposta
-- aceito|variante|categoria|motivo
-- aceito e variante valem 1 ou 0. A categoria diz como a busca confere o titulo:
-- memory decide aqui mesmo; motherboard, storage, power_supply e generic seguem
-- para o teste de catalogo; cpu e gpu seguem para a conferencia do modelo.

local function answer(accepted, variant, category, reason)
  local first = "0"
  if accepted then
    first = "1"
  end
  local second = "0"
  if variant then
    second = "1"
  end
  return first .. "|" .. second .. "|" .. category .. "|" .. reason
end

-- A categoria da busca. Placa-mae, fonte e armazenamento vem antes da memoria:
-- "dram" de um SSD tambem contem "ram".
local function queryCategory()
  if query_motherboard then
    return "motherboard"
  end
  if query_power_supply then
    return "power_supply"
  end
  if query_storage then
    return "storage"
  end
  if query_memory then
    return "memory"
  end
  if query_gpu then
    return "gpu"
  end
  if query_cpu then
    return "cpu"
  end
  return "generic"
end

-- Memoria: a geracao DDR, a capacidade e o formato do modulo precisam bater.
local function judgeMemory()
  if not title_memory then
    return answer(false, false, "memory", "nao e memoria")
  end
  if title_server_memory then
    return answer(false, false, "memory", "memoria de servidor")
  end
  if query_portable then
    if not title_portable_memory then
      return answer(false, false, "memory", "memoria de desktop")
    end
  elseif title_portable_memory then
    return answer(false, false, "memory", "memoria de notebook")
  end
  local variant = false
  if expected_memory_generation > 0 then
    if title_memory_generation == 0 then
      variant = true
    elseif title_memory_generation ~= expected_memory_generation then
      return answer(false, false, "memory", "geracao DDR diferente")
    end
  end
  if not title_capacity_matches then
    return answer(false, false, "memory", "capacidade diferente")
  end
  if variant then
    return answer(true, true, "memory", "geracao DDR nao informada")
  end
  return answer(true, false, "memory", "memoria compativel")
end

-- Uma busca por item de notebook ou por computador inteiro aceita esses titulos.
local function judge()
  local category = queryCategory()
  if query_portable then
    if category == "memory" then
      return judgeMemory()
    end
    if category == "storage" then
      return answer(true, false, "storage", "busca por item portatil")
    end
  end
  if query_bundle then
    return answer(true, false, "generic", "busca por kit ou computador")
  end
  if query_portable then
    return answer(true, false, "generic", "busca por item portatil")
  end
  if title_bundle then
    return answer(false, false, category, "kit ou computador completo")
  end
  if title_portable_product then
    return answer(false, false, category, "produto para notebook ou portatil")
  end
  if category == "memory" then
    return judgeMemory()
  end
  return answer(true, false, category, "conferir modelo")
end

return judge()
