-- VYN Core: regras das ofertas das lojas.
-- O programa calcula os fatos da busca e do titulo da oferta e le a resposta
-- aceito|variante|categoria|motivo
-- aceito e variante valem 1 ou 0. A categoria diz como a busca confere o titulo:
-- memory decide aqui mesmo; motherboard, storage, power_supply e generic seguem
-- para o teste de catalogo; cpu e gpu seguem para a conferencia do modelo.
-- query_text e title_text trazem a busca e o titulo normalizados (palavras de
-- a-z e 0-9 separadas por um espaco), e query_words e title_words, as suas
-- palavras em ordem, para reconhecer acessorios.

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
-- por esse tipo de peca usa. Os tipos, pelo numero: 1 refrigeracao, 2 pasta
-- termica, 3 suporte, 4 gaveta ou case, 5 cabo ou adaptador, 6 parafuso.
-- Substantivos de um tipo, entre as tres primeiras palavras do titulo, dizem o
-- que o produto e; as frases do tipo valem em qualquer ponto do titulo. Um
-- processador "com cooler" ou uma placa "dual fan" nao e acessorio: essas
-- palavras so contam no comeco do titulo. As listas de palavras sao textos com
-- as palavras entre espacos; title_words e query_words trazem as palavras do
-- titulo e da busca, e cada uma e procurada uma vez.

-- As palavras de uma busca que pede cada tipo.
local queryWords = {
  " cooler coolers fan fans ventoinha ventoinhas ventilador watercooler water dissipador" ..
    " heatsink radiador waterblock refrigeracao hub controladora ",
  " pasta termica thermal pad graxa ",
  " suporte support bracket holder riser backplate sag ",
  " case gaveta enclosure caddy dock ",
  " cabo cabos cable cables adaptador adapter extensor extensao conversor splitter riser ",
  " parafuso parafusos "
}

-- As palavras que dizem, ou comecam a dizer, que o titulo e de um acessorio.
local accessoryWords = " cooler coolers fan fans ventoinha ventoinhas ventilador watercooler dissipador radiador" ..
                       " waterblock controladora hub pasta graxa suporte suportes support bracket holder riser" ..
                       " backplate gaveta enclosure caddy cabo cabos cable cables adaptador adaptadores adapter" ..
                       " extensor extensores extensao conversor splitter parafuso parafusos water air kit" ..
                       " heatsink thermal composto pad anti gpu case dock docking sleeved psu "

-- O que a palavra diz do titulo: o tipo de que ela e substantivo (0 quando nao
-- e) e depois, aos pares, o tipo e o texto (entre espacos) de cada frase que
-- comeca por ela.
local function accessoryEntries(word)
  if word == "cooler" then
    return {1, 1, " cooler para processador ", 1, " cooler para cpu ", 1, " cooler processador ",
            1, " cooler cpu ", 1, " cooler para gabinete ", 1, " cooler fan "}
  elseif word == "coolers" then
    return {1}
  elseif word == "fan" then
    return {1, 1, " fan para gabinete ", 1, " fan cooler "}
  elseif word == "fans" then
    return {1, 1, " fans para gabinete "}
  elseif word == "ventoinha" then
    return {1, 1, " ventoinha para gabinete "}
  elseif word == "ventoinhas" then
    return {1}
  elseif word == "ventilador" then
    return {1}
  elseif word == "watercooler" then
    return {1}
  elseif word == "dissipador" then
    return {1, 1, " dissipador para ssd ", 1, " dissipador ssd ", 1, " dissipador m 2 "}
  elseif word == "radiador" then
    return {1}
  elseif word == "waterblock" then
    return {1}
  elseif word == "controladora" then
    return {1}
  elseif word == "hub" then
    return {1}
  elseif word == "pasta" then
    return {2, 2, " pasta termica "}
  elseif word == "graxa" then
    return {2, 2, " graxa termica "}
  elseif word == "suporte" then
    return {3, 3, " suporte para placa de video ", 3, " suporte de placa de video ",
            3, " suporte placa de video ", 3, " suporte vga ", 3, " suporte gpu ", 3, " suporte vertical "}
  elseif word == "suportes" then
    return {3}
  elseif word == "support" then
    return {3}
  elseif word == "bracket" then
    return {3}
  elseif word == "holder" then
    return {3}
  elseif word == "riser" then
    return {3, 3, " riser cable "}
  elseif word == "backplate" then
    return {3, 3, " backplate para "}
  elseif word == "gaveta" then
    return {4, 4, " gaveta para "}
  elseif word == "enclosure" then
    return {4, 4, " enclosure "}
  elseif word == "caddy" then
    return {4, 4, " caddy "}
  elseif word == "cabo" then
    return {5, 3, " cabo riser ", 5, " cabo extensor ", 5, " cabo sata ", 5, " cabo pcie ",
            5, " cabo adaptador ", 5, " cabo extensao "}
  elseif word == "cabos" then
    return {5, 5, " cabos extensores ", 5, " cabos sleeved "}
  elseif word == "cable" then
    return {5, 5, " cable kit "}
  elseif word == "cables" then
    return {5, 5, " cables kit "}
  elseif word == "adaptador" then
    return {5, 4, " adaptador para hd ", 4, " adaptador para ssd ", 5, " adaptador nvme ", 5, " adaptador m 2 ",
            5, " adaptador sata ", 5, " adaptador pcie ", 5, " adaptador usb "}
  elseif word == "adaptadores" then
    return {5}
  elseif word == "adapter" then
    return {5}
  elseif word == "extensor" then
    return {5}
  elseif word == "extensores" then
    return {5}
  elseif word == "extensao" then
    return {5}
  elseif word == "conversor" then
    return {5}
  elseif word == "splitter" then
    return {5}
  elseif word == "parafuso" then
    return {6, 6, " parafuso m 2 ", 6, " parafuso para ssd "}
  elseif word == "parafusos" then
    return {6, 6, " parafusos m 2 "}
  elseif word == "water" then
    return {0, 1, " water cooler ", 1, " water block "}
  elseif word == "air" then
    return {0, 1, " air cooler "}
  elseif word == "kit" then
    return {0, 1, " kit fan ", 1, " kit fans ", 1, " kit de fan ", 1, " kit de fans ", 1, " kit ventoinha ",
            1, " kit ventoinhas ", 1, " kit de ventoinha ", 1, " kit de ventoinhas ", 5, " kit cabos ",
            5, " kit de cabos ", 5, " kit cabo ", 6, " kit parafuso ", 6, " kit parafusos "}
  elseif word == "heatsink" then
    return {0, 1, " heatsink para "}
  elseif word == "thermal" then
    return {0, 2, " thermal paste ", 2, " thermal compound ", 2, " thermal pad "}
  elseif word == "composto" then
    return {0, 2, " composto termico "}
  elseif word == "pad" then
    return {0, 2, " pad termico "}
  elseif word == "anti" then
    return {0, 3, " anti sag "}
  elseif word == "gpu" then
    return {0, 3, " gpu holder ", 3, " gpu support ", 3, " gpu bracket "}
  elseif word == "case" then
    return {0, 4, " case para ssd ", 4, " case para hd ", 4, " case ssd ", 4, " case hd ", 4, " case m 2 ",
            4, " case nvme ", 4, " case externo ", 4, " case usb "}
  elseif word == "dock" then
    return {0, 4, " dock station "}
  elseif word == "docking" then
    return {0, 4, " docking station "}
  elseif word == "sleeved" then
    return {0, 5, " sleeved cable ", 5, " sleeved cables "}
  elseif word == "psu" then
    return {0, 5, " psu cables "}
  end
  return {0}
end

-- Alguma palavra da busca e do tipo: a busca pede esse acessorio.
local function queryAsksFor(kind)
  for _, word in ipairs(query_words) do
    if string.find(queryWords[kind], " " .. word .. " ") ~= nil then
      return true
    end
  end
  return false
end

-- Os tipos de acessorio que o titulo diz ser, nil quando nenhum. "Cooler"
-- nao conta quando "Cooler Master" aparece entre as quatro primeiras palavras:
-- e marca, de fontes e gabinetes tambem, nao produto.
local function accessoryKindsOfTitle()
  local kinds = nil
  local brand = (title_words[1] == "cooler" and title_words[2] == "master") or
                (title_words[2] == "cooler" and title_words[3] == "master") or
                (title_words[3] == "cooler" and title_words[4] == "master")
  local title = " " .. title_text .. " "
  for position = 1, #title_words do
    local word = title_words[position]
    if string.find(accessoryWords, " " .. word .. " ") ~= nil then
      local entries = accessoryEntries(word)
      if kinds == nil then
        kinds = {}
      end
      if entries[1] > 0 and position <= 3 and not (brand and word == "cooler") then
        rawset(kinds, entries[1], true)
      end
      for at = 2, #entries, 2 do
        if string.find(title, entries[at + 1]) ~= nil then
          rawset(kinds, entries[at], true)
        end
      end
    end
  end
  return kinds
end

-- O titulo e de um acessorio que a busca nao pediu.
local function unaskedAccessory()
  local kinds = accessoryKindsOfTitle()
  if kinds == nil then
    return false
  end
  for kind = 1, 6 do
    if kinds[kind] and not queryAsksFor(kind) then
      return true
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
