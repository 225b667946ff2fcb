-- VYN Core: regras das ofertas das lojas.
-- O programa calcula os fatos da busca e do titulo da oferta e le a resposta
-- aceito|variante|categoria|motivo
-- aceito e variante valem 1 ou 0. A categoria diz como a busca confere o titulo:
-- memory decide aqui mesmo; motherboard, storage, power_supply e generic seguem
-- para o teste de catalogo; cpu e gpu seguem para a conferencia do modelo.
-- query_text e title_text trazem a busca e o titulo normalizados (palavras de
-- a-z e 0-9 separadas por um espaco), para reconhecer acessorios.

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

-- Acessorios: cada tipo tem as palavras que o titulo usa e as que uma busca
-- por esse tipo de peca usa. "lead" sao substantivos que, entre as tres
-- primeiras palavras do titulo, dizem o que o produto e; "phrases" valem em
-- qualquer ponto do titulo. Um processador "com cooler" ou uma placa "dual fan"
-- nao e acessorio: essas palavras so contam no comeco do titulo.
local accessoryKinds = {
  {
    lead = {"cooler", "coolers", "fan", "fans", "ventoinha", "ventoinhas", "ventilador",
            "watercooler", "dissipador", "radiador", "waterblock", "controladora", "hub"},
    phrases = {"cooler para processador", "cooler para cpu", "cooler processador", "cooler cpu",
               "water cooler", "air cooler", "kit fan", "kit fans", "kit de fan", "kit de fans",
               "kit ventoinha", "kit ventoinhas", "kit de ventoinha", "kit de ventoinhas",
               "fan para gabinete", "fans para gabinete", "ventoinha para gabinete",
               "cooler para gabinete", "cooler fan", "fan cooler", "water block",
               "dissipador para ssd", "dissipador ssd", "dissipador m 2", "heatsink para"},
    query = {"cooler", "coolers", "fan", "fans", "ventoinha", "ventoinhas", "ventilador",
             "watercooler", "water", "dissipador", "heatsink", "radiador", "waterblock",
             "refrigeracao", "hub", "controladora"}
  },
  {
    lead = {"pasta", "graxa"},
    phrases = {"pasta termica", "thermal paste", "thermal compound", "composto termico",
               "thermal pad", "pad termico", "graxa termica"},
    query = {"pasta", "termica", "thermal", "pad", "graxa"}
  },
  {
    lead = {"suporte", "suportes", "support", "bracket", "holder", "riser", "backplate"},
    phrases = {"suporte para placa de video", "suporte de placa de video", "suporte placa de video",
               "suporte vga", "suporte gpu", "suporte vertical", "anti sag", "gpu holder",
               "gpu support", "gpu bracket", "cabo riser", "riser cable", "backplate para"},
    query = {"suporte", "support", "bracket", "holder", "riser", "backplate", "sag"}
  },
  {
    lead = {"gaveta", "enclosure", "caddy"},
    phrases = {"case para ssd", "case para hd", "case ssd", "case hd", "case m 2", "case nvme",
               "case externo", "case usb", "gaveta para", "enclosure", "caddy",
               "adaptador para hd", "adaptador para ssd", "dock station", "docking station"},
    query = {"case", "gaveta", "enclosure", "caddy", "dock"}
  },
  {
    lead = {"cabo", "cabos", "cable", "cables", "adaptador", "adaptadores", "adapter",
            "extensor", "extensores", "extensao", "conversor", "splitter"},
    phrases = {"kit cabos", "kit de cabos", "kit cabo", "cabo extensor", "cabos extensores",
               "cable kit", "cables kit", "sleeved cable", "sleeved cables", "cabos sleeved",
               "psu cables", "adaptador nvme", "adaptador m 2", "adaptador sata", "adaptador pcie",
               "adaptador usb", "cabo sata", "cabo pcie", "cabo adaptador", "cabo extensao"},
    query = {"cabo", "cabos", "cable", "cables", "adaptador", "adapter", "extensor", "extensao",
             "conversor", "splitter", "riser"}
  },
  {
    lead = {"parafuso", "parafusos"},
    phrases = {"kit parafuso", "kit parafusos", "parafuso m 2", "parafusos m 2", "parafuso para ssd"},
    query = {"parafuso", "parafusos"}
  }
}

-- A palavra ou frase aparece inteira no texto normalizado.
local function hasPhrase(text, phrase)
  return string.find(" " .. text .. " ", " " .. phrase .. " ") ~= nil
end

local function hasAnyPhrase(text, phrases)
  for _, phrase in ipairs(phrases) do
    if hasPhrase(text, phrase) then
      return true
    end
  end
  return false
end

-- As primeiras palavras do titulo, no maximo count.
local function firstWords(count)
  local lead = ""
  local blanks = 0
  local i = 1
  local size = string.len(title_text)
  while i <= size and blanks < count do
    local c = string.sub(title_text, i, i)
    if c == " " then
      blanks = blanks + 1
    end
    if blanks < count then
      lead = lead .. c
    end
    i = i + 1
  end
  return lead
end

-- Um substantivo de acessorio entre as tres primeiras palavras. "Cooler Master"
-- e marca (de fontes e gabinetes tambem), nao produto.
local function leadNames(words)
  local lead = firstWords(3)
  local brand = hasPhrase(firstWords(4), "cooler master")
  for _, word in ipairs(words) do
    if hasPhrase(lead, word) and not (brand and word == "cooler") then
      return true
    end
  end
  return false
end

-- O titulo e de um acessorio que a busca nao pediu.
local function unaskedAccessory()
  for _, kind in ipairs(accessoryKinds) do
    if leadNames(kind.lead) or hasAnyPhrase(title_text, kind.phrases) then
      if not hasAnyPhrase(query_text, kind.query) then
        return true
      end
    end
  end
  return false
end

-- Uma busca por item de notebook ou por computador inteiro aceita esses titulos.
local function judge()
  local category = queryCategory()
  if unaskedAccessory() then
    return answer(false, false, category, "acessorio")
  end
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
